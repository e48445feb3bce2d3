// The floor grid behind the agents: when it is baked, what a blocker blocks, and
// what agents do in a scene without a floor.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/navigation/nav_agent.h"
#include "engine/navigation/nav_area.h"
#include "engine/navigation/nav_blocker.h"
#include "engine/navigation/navigation_system.h"
#include "support/test_runtime.h"

using engine::NavAgent;
using engine::NavBlocker;
using engine::NavigationSystem;
using engine::Vec3;

namespace {

// Each test writes a scene as text, loads it into a real runtime, changes objects and then steps
// frames. The navigation system is therefore exercised through its effects: the grid it returns,
// its bake count, the log, and where agents end up. Changes are followed by frames() before they
// are checked, because the system reacts during a frame.
class NavigationSystemTest : public test::RuntimeTest {
protected:
    NavigationSystem& nav() { return rt->system<NavigationSystem>(); }
    // Counts captured log lines, not occurrences, and looks at no severity. Tests compare with an
    // exact number, so a message repeated each frame fails as surely as a missing one.
    int errorsWith(const std::string& part) const {
        int n = 0;
        for (const auto& l : log.lines)
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(NavigationSystemTest, AFloorBakedBeforeIsTakenAgainForTheSameBlockers) {
    // The floor is centred on the origin and spans x -10 to 10 and z -5 to 5. The table covers x 2
    // to 4, so its centre (3, 0, 0) tells whether it was baked in.
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Floor", "components": [ { "class": "NavArea", "size": [20, 0, 10] } ] },
      { "name": "Table", "position": [3, 0, 0], "components": [ { "class": "NavBlocker", "size": [2, 1, 2] } ] },
      { "name": "Baby", "position": [-6, 0, 0], "components": [ { "class": "NavAgent" } ] }
    ] })");
    load("Main");
    // Kept only to compare addresses: an equal pointer later means the same grid object was handed
    // out, not merely one with equal contents.
    const engine::NavGrid* withTable = nav().grid();
    find("Main/Table").setActive(false);
    frames(1);
    EXPECT_TRUE(nav().grid()->walkable(Vec3{3, 0, 0}));
    find("Main/Table").setActive(true);
    frames(1);
    EXPECT_EQ(nav().grid(), withTable);
    EXPECT_FALSE(nav().grid()->walkable(Vec3{3, 0, 0}));
    // The same scene loaded again stands on the same floor; a moved table does not.
    load("Main");
    EXPECT_EQ(nav().grid(), withTable);
    find("Main/Table").setPosition({-3, 0, 0});
    // The position was changed in place, so a new bake is asked for by hand. The setActive() calls
    // above needed only a frame.
    nav().invalidate();
    frames(1);
    EXPECT_NE(nav().grid(), withTable);
    EXPECT_TRUE(nav().grid()->walkable(Vec3{3, 0, 0}));
    EXPECT_FALSE(nav().grid()->walkable(Vec3{-3, 0, 0}));
}

TEST_F(NavigationSystemTest, BakesOnceAfterALoadAndAgainWhenBlockersChange) {
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Floor", "components": [ { "class": "NavArea", "size": [20, 0, 10] } ] },
      { "name": "Table", "position": [3, 0, 0], "components": [ { "class": "NavBlocker", "size": [2, 1, 2] } ] },
      { "name": "Chair", "position": [-3, 0, 0], "components": [ { "class": "NavBlocker" } ] },
      { "name": "Baby", "position": [-6, 0, 0], "components": [ { "class": "NavAgent" } ] }
    ] })");
    load("Main");
    // Already 1 before any frames() call here, so load() itself leads to the first bake.
    EXPECT_EQ(nav().bakeCount(), 1);
    frames(10);
    EXPECT_EQ(nav().bakeCount(), 1);
    EXPECT_FALSE(nav().grid()->walkable(Vec3{3, 0, 0}));

    // Taking the table away frees its floor; two changes in a frame bake once.
    auto* agent = find("Main/Baby").get<NavAgent>();
    // Sends the agent from x = -6 across to x = 6, so it is still under way when the box lands in
    // front of it.
    agent->setDestination({6, 0, 0});
    frames(1);
    find("Main/Table").setActive(false);
    rt->destroy(find("Main/Chair"));
    frames(1);
    EXPECT_EQ(nav().bakeCount(), 2);
    EXPECT_TRUE(nav().grid()->walkable(Vec3{3, 0, 0}));
    EXPECT_TRUE(nav().grid()->walkable(Vec3{-3, 0, 0}));

    // A blocker dropped in the agent's way: it searches again and goes round.
    engine::Object& box = rt->createObject("Box");
    box.setPosition({1, 0, 0});
    // The box covers x 0.5 to 1.5 and z -3 to 3. With the floor ending at z = ±5, a way round
    // stays open on both sides.
    box.add<NavBlocker>()->size = {1, 1, 6};
    box.setActive(false);  // fields set before it is baked
    box.setActive(true);
    // The frame limit turns a stuck agent into a failed check below instead of an endless loop. A
    // pending path counts as not arrived, whatever distance is reported meanwhile.
    for (int f = 0; f < 600 && (agent->pathPending() || agent->remainingDistance() >= 0.5f); ++f) {
        frames(1);
        Vec3 p = find("Main/Baby").position();
        // The strip is 0.2 wider than the box on either side, so cutting a corner is caught as
        // well as walking through.
        if (std::abs(p.x - 1) < 0.7f) {
            EXPECT_GT(std::abs(p.z), 3.0f);
        }
    }
    EXPECT_LT(agent->remainingDistance(), 0.5f);
}

TEST_F(NavigationSystemTest, SceneWithoutAreaLogsOnceAndAgentsStand) {
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Wall", "components": [ { "class": "NavBlocker" } ] },
      { "name": "A", "position": [1, 0, 1], "components": [ { "class": "NavAgent" } ] },
      { "name": "B", "position": [2, 0, 2], "components": [ { "class": "NavAgent" } ] }
    ] })");
    load("Main");
    auto* a = find("Main/A").get<NavAgent>();
    // Standing without a destination reads as arrived, as anywhere else.
    EXPECT_FALSE(a->pathPending());
    EXPECT_EQ(a->remainingDistance(), 0.0f);

    for (int i = 0; i < 3; ++i) {
        // The z value differs each round, giving three separate requests. The last one, (5, 0, 2),
        // is where the agent must end up once there is a floor.
        a->setDestination({5, 0, float(i)});
        find("Main/B").get<NavAgent>()->setDestination({-5, 0, 0});
        frames(2);
    }
    // Nothing to walk on: no pending search forever, no arrival either.
    EXPECT_FALSE(a->pathPending());
    // Infinity keeps "cannot get there" apart from the 0 that means arrived, so code waiting for a
    // small distance is not fooled.
    EXPECT_TRUE(std::isinf(a->remainingDistance()));
    EXPECT_EQ(find("Main/A").position(), (Vec3{1, 0, 1}));
    EXPECT_EQ(errorsWith("has no NavArea"), 1);
    EXPECT_EQ(nav().grid(), nullptr);

    // A floor added later: the agents go where they were sent.
    rt->createObject("Floor").add<engine::NavArea>();
    // No destination is set again here: the request made while there was no floor has to survive
    // until one exists.
    for (int f = 0; f < 300 && (a->pathPending() || a->remainingDistance() >= 0.5f); ++f) frames(1);
    EXPECT_LT(a->remainingDistance(), 0.5f);
    EXPECT_EQ(errorsWith("has no NavArea"), 1);
}

TEST_F(NavigationSystemTest, BadAreaOrBlockerIsNamedAndTheRestCarriesOn) {
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Floor", "components": [ { "class": "NavArea", "size": [10, 0, 10], "cellSize": 0 } ] },
      { "name": "Baby", "components": [ { "class": "NavAgent" } ] }
    ] })");
    load("Main");
    frames(2);
    // Exactly one line after the load and two more frames, so a failed bake is not reported again
    // every frame.
    EXPECT_EQ(errorsWith("NavArea on Main/Floor: nav grid: cell size must be a positive number"), 1);
    auto* agent = find("Main/Baby").get<NavAgent>();
    agent->setDestination({2, 0, 0});
    frames(2);
    EXPECT_TRUE(std::isinf(agent->remainingDistance()));

    // Fixed by code: the next bake takes it; a broken blocker is skipped with a line.
    find("Main/Floor").get<engine::NavArea>()->cellSize = 0.25f;
    engine::Object& bad = rt->createObject("Bad");
    bad.add<NavBlocker>()->size = {-1, 1, 1};
    // Called after both field writes, so one bake sees the corrected cell size and the negative
    // blocker size together.
    nav().invalidate();
    frames(1);
    EXPECT_NE(nav().grid(), nullptr);
    EXPECT_EQ(errorsWith("NavBlocker on Main/Bad"), 1);
    for (int f = 0; f < 300 && (agent->pathPending() || agent->remainingDistance() >= 0.5f); ++f) frames(1);
    EXPECT_LT(agent->remainingDistance(), 0.5f);
}

// Footprints of blockers under turned, scaled and tilted objects.
TEST_F(NavigationSystemTest, BlockerFootprintFollowsItsObject) {
    struct Case {
        const char* name;
        Vec3 rotation, scale;
        Vec3 halfExtents;
        float yaw;
    };
    // Half extents are size times scale over two: "scaled" gives 4 * 2 / 2 = 4 and 0.5 * 0.5 / 2 =
    // 0.125, with the turn kept in yaw. In "tilted" the height of 1 comes to lie along x, giving
    // 0.5. The loop compares x, z and yaw, not y.
    const Case cases[] = {
        {"plain", {0, 0, 0}, {1, 1, 1}, {2, 0.5f, 0.25f}, 0},
        {"turned", {0, 90, 0}, {1, 1, 1}, {2, 0.5f, 0.25f}, 90},
        {"scaled", {0, 30, 0}, {2, 1, 0.5f}, {4, 0.5f, 0.125f}, 30},
        // Tipped over on its side: the rectangle around its shadow, square to the axes.
        {"tilted", {0, 0, 90}, {1, 1, 1}, {0.5f, 0.5f, 0.25f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Object& o = rt->createObject(c.name);
        o.setPosition({1, 2, 3});
        o.setEulerAngles(c.rotation);
        o.setLocalScale(c.scale);
        auto* b = o.add<NavBlocker>();
        // With no offset, the footprint's centre must be the object's own x and z, 1 and 3, under
        // every rotation and scale.
        b->center = {0, 0, 0};
        b->size = {4, 1, 0.5f};
        auto box = b->footprint();
        // Must stop the test here, since the lines below dereference the optional.
        ASSERT_TRUE(box.has_value());
        EXPECT_NEAR(box->center.x, 1, 1e-4f);
        EXPECT_NEAR(box->center.z, 3, 1e-4f);
        EXPECT_NEAR(box->halfExtents.x, c.halfExtents.x, 1e-4f);
        EXPECT_NEAR(box->halfExtents.z, c.halfExtents.z, 1e-4f);
        EXPECT_NEAR(box->yawDegrees, c.yaw, 1e-3f);
    }
}

TEST_F(NavigationSystemTest, ActiveSceneFloorWinsOverAKeptOne) {
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Kept", "position": [100, 0, 0], "components": [ { "class": "NavArea", "size": [4, 0, 4] } ] },
      { "name": "Baby", "components": [ { "class": "NavAgent" } ] }
    ] })");
    writeFile("Next.scene", R"({ "scene": "Next", "objects": [
      { "name": "Floor", "components": [ { "class": "NavArea", "size": [10, 0, 10] } ] },
      { "name": "Baby", "components": [ { "class": "NavAgent" } ] }
    ] })");
    load("Main");
    // Carries the first scene's floor into the next, so two areas are live after the second load.
    rt->keepAcrossLoads(find("Main/Kept"));
    load("Next");
    ASSERT_NE(nav().grid(), nullptr);
    // Tells the floors apart: the new one, 10 wide at the origin, starts at -5, while the kept
    // one, 4 wide at x = 100, would start at 98.
    EXPECT_NEAR(nav().grid()->minX(), -5, 1e-4f);
    EXPECT_TRUE(log.contains("2 NavAreas are live; walking on NavArea on Next/Floor only"));
}

}  // namespace
