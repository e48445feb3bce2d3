// Agents in a scene: walking around a wall to arrive, freezing at time scale 0,
// dying mid-path, being moved by code, and refusing bad settings.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation_system.h"
#include "support/test_runtime.h"

using engine::NavAgent;
using engine::Vec3;

namespace {

// A 20 x 10 room split by a wall at x = 0 that leaves a gap at z in [3, 5].
const char* kRoom = R"({ "scene": "Main", "objects": [
  { "name": "Floor", "components": [ { "class": "NavArea", "size": [20, 0, 10] } ] },
  { "name": "Wall", "position": [0, 0, -1],
    "components": [ { "class": "NavBlocker", "size": [0.2, 2, 8] } ] },
  { "name": "Baby", "position": [-6, 0.7, 0],
    "components": [ { "class": "NavAgent", "speed": 3.5 } ] }
] })";

class NavAgentTest : public test::RuntimeTest {
protected:
    void loadRoom(const char* text = kRoom) {
        writeFile("Main.scene", text);
        load("Main");
        agent = find("Main/Baby").get<NavAgent>();
        ASSERT_NE(agent, nullptr);
    }
    bool arrived() const { return !agent->pathPending() && agent->remainingDistance() < 0.5f; }
    // Frames until arrival, at most `limit` seconds; -1 if it never arrives.
    int walk(double limit = 10) {
        for (int f = 1; f <= static_cast<int>(limit * 60); ++f) {
            frames(1);
            if (arrived()) return f;
        }
        return -1;
    }
    static float planar(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

    NavAgent* agent = nullptr;
};

TEST_F(NavAgentTest, WalksAroundTheWallAndArrives) {
    loadRoom();
    engine::Object& baby = find("Main/Baby");
    // Before any destination it stands on its own goal: an arrival check passes.
    EXPECT_FALSE(agent->pathPending());
    EXPECT_EQ(agent->remainingDistance(), 0.0f);

    const Vec3 goal{6, 0, 0};
    agent->setDestination(goal);
    EXPECT_TRUE(agent->pathPending());
    EXPECT_TRUE(std::isinf(agent->remainingDistance()));

    Vec3 last = baby.position();
    float walked = 0;
    bool checkedFacing = false;
    int frame = 0;
    for (; frame < 600 && !arrived(); ++frame) {
        frames(1);
        Vec3 p = baby.position();
        walked += planar(last, p);
        // Never through the wall: near x = 0 only in the gap beyond its end.
        if (std::abs(p.x) < 0.35f) {
            EXPECT_GT(p.z, 3.0f) << "frame " << frame;
        }
        EXPECT_FLOAT_EQ(p.y, 0.7f);
        const Vec3 v = agent->velocity();
        if (!checkedFacing && std::hypot(v.x, v.z) > 1) {
            // The object turns to face its motion.
            const Vec3 f = baby.forward(), dir = engine::normalize({v.x, 0, v.z});
            EXPECT_NEAR(f.x, dir.x, 1e-3f);
            EXPECT_NEAR(f.z, dir.z, 1e-3f);
            checkedFacing = true;
        }
        last = p;
    }
    ASSERT_TRUE(arrived()) << "still " << agent->remainingDistance() << " to go";
    EXPECT_TRUE(checkedFacing);
    EXPECT_LT(agent->remainingDistance(), 0.5f);
    EXPECT_LT(planar(baby.position(), goal), 0.5f);
    EXPECT_GT(walked, 13.0f);  // the straight line is 12: it went round
    // Auto-braking brings it to rest on the spot.
    frames(30);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->velocity(), Vec3{});
    EXPECT_LT(planar(baby.position(), goal), 1e-3f);
}

TEST_F(NavAgentTest, TimeScaleZeroFreezesAgentsAndOneResumesThem) {
    loadRoom();
    engine::Object& baby = find("Main/Baby");
    agent->setDestination({6, 0, 0});
    frames(40);
    ASSERT_TRUE(agent->hasPath());
    const Vec3 at = baby.position();
    const engine::Quat facing = baby.rotation();
    const float left = agent->remainingDistance();

    rt->setTimeScale(0);
    frames(120);
    EXPECT_EQ(baby.position(), at);
    EXPECT_EQ(baby.rotation(), facing);
    EXPECT_EQ(agent->remainingDistance(), left);
    EXPECT_EQ(agent->velocity(), Vec3{});

    // A destination set while frozen is searched, but nobody moves.
    agent->setDestination({6, 0, -4});
    frames(30);
    EXPECT_FALSE(agent->pathPending());
    EXPECT_EQ(baby.position(), at);

    rt->setTimeScale(1);
    EXPECT_GT(walk(), 0);
    EXPECT_LT(planar(baby.position(), {6, 0, -4}), 0.5f);
}

TEST_F(NavAgentTest, DestroyingTheAgentMidPathIsSafe) {
    loadRoom();
    auto& nav = rt->system<engine::NavigationSystem>();
    engine::Ref<NavAgent> ref(agent);

    // Walking, then destroyed together with its object.
    agent->setDestination({6, 0, 0});
    frames(20);
    ASSERT_TRUE(agent->hasPath());
    rt->destroy(find("Main/Baby"));
    EXPECT_FALSE(ref);
    EXPECT_EQ(nav.agentCount(), 0u);
    frames(5);

    // Destroyed with its search still queued: the request is dropped, not served.
    engine::Object& second = rt->createObject("Second");
    second.setPosition({-6, 0, 2});
    auto* other = second.add<NavAgent>();
    other->setDestination({6, 0, 0});
    frames(1);
    ASSERT_TRUE(other->pathPending());
    rt->destroy(second);
    frames(1);
    EXPECT_EQ(nav.pendingSearches(), 0);
    frames(5);
}

TEST_F(NavAgentTest, DisabledAgentStandsAndWalksOnWhenEnabledAgain) {
    loadRoom();
    engine::Object& baby = find("Main/Baby");
    agent->setDestination({6, 0, 0});
    frames(40);
    agent->setEnabled(false);
    const Vec3 at = baby.position();
    frames(60);
    EXPECT_EQ(baby.position(), at);
    EXPECT_EQ(agent->velocity(), Vec3{});
    agent->setEnabled(true);
    EXPECT_GT(walk(), 0);
}

TEST_F(NavAgentTest, MovedByCodeItWalksOnFromTheNewSpot) {
    loadRoom();
    engine::Object& baby = find("Main/Baby");
    agent->setDestination({-6, 0, -4});
    frames(20);
    // Lifted by an animation: the height is kept and the path too.
    ASSERT_TRUE(agent->hasPath());
    Vec3 lifted = baby.position();
    lifted.y = 1.5f;
    baby.setPosition(lifted);
    frames(1);
    EXPECT_FALSE(agent->pathPending());
    EXPECT_FLOAT_EQ(baby.position().y, 1.5f);
    // A level script puts the baby on the other side of the wall.
    baby.setPosition({6, 0.7f, -4});
    frames(1);
    EXPECT_TRUE(agent->pathPending() || agent->hasPath());
    Vec3 last = baby.position();
    EXPECT_LT(planar(last, {6, 0, -4}), 0.1f);  // not pulled back to where it was
    ASSERT_GT(walk(), 0);
    EXPECT_LT(planar(baby.position(), {-6, 0, -4}), 0.5f);
}

TEST_F(NavAgentTest, StopHaltsAndResumeWalksOn) {
    loadRoom();
    engine::Object& baby = find("Main/Baby");
    agent->setDestination({6, 0, 0});
    frames(30);
    agent->stop();
    frames(1);
    const Vec3 at = baby.position();
    frames(30);
    EXPECT_TRUE(agent->isStopped());
    EXPECT_TRUE(agent->hasPath());
    EXPECT_EQ(baby.position(), at);
    agent->resume();
    EXPECT_GT(walk(), 0);
}

TEST_F(NavAgentTest, BadSettingsAreRefusedOnceAndTheOldValueKept) {
    loadRoom(R"({ "scene": "Main", "objects": [
      { "name": "Floor", "components": [ { "class": "NavArea", "size": [20, 0, 10] } ] },
      { "name": "Baby", "components": [ { "class": "NavAgent", "speed": -2, "acceleration": 0 } ] }
    ] })");
    frames(3);
    EXPECT_EQ(agent->speed, 3.5f);
    EXPECT_EQ(agent->acceleration, 8.0f);
    int speedLines = 0;
    for (const auto& l : log.lines)
        if (l.find("NavAgent on Main/Baby") != std::string::npos && l.find("speed") != std::string::npos) ++speedLines;
    EXPECT_EQ(speedLines, 1);
    EXPECT_TRUE(log.contains("acceleration must be above 0"));
    // It still walks, at the speed it kept.
    agent->setDestination({3, 0, 0});
    EXPECT_GT(walk(), 0);
    EXPECT_THROW(agent->setDestination({NAN, 0, 0}), std::invalid_argument);
    EXPECT_FALSE(agent->pathPending());  // the bad point changed nothing
}

}  // namespace
