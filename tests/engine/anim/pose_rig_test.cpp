// The pose rig: which pose the game's names show, the walk's opposite swing, the
// idle breathing, a state it does not know leaving the limbs alone, posing in
// the frame the controller changed, walking when carried, and a bad pose word.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/animation_controller.h"
#include "engine/anim/pose_rig.h"
#include "engine/motion/action_player.h"
#include "support/test_runtime.h"

using engine::AnimationController;
using engine::Pose;
using engine::PoseRig;

namespace {

// A figure: the limbs under the rig's object, the controller and the action
// player on the character above it, as the game's prefabs hold them.
std::string figure(const std::string& name, const std::string& characterComponents) {
    const std::string at = name + "/Figure/";
    return R"({ "name": ")" + name + R"(", "components": [ )" + characterComponents + R"( ],
      "children": [ { "name": "Figure",
        "components": [ { "class": "PoseRig", "body": ")" + at + R"(Hips", "head": ")" + at + R"(Hips/Head",
          "armLeft": ")" + at + R"(Hips/ArmL", "armRight": ")" + at + R"(Hips/ArmR",
          "legLeft": ")" + at + R"(LegL", "legRight": ")" + at + R"(LegR", "blendSeconds": 0.1 } ],
        "children": [
          { "name": "Hips", "position": [0, 0.9, 0], "children": [
            { "name": "Head", "position": [0, 0.7, 0] },
            { "name": "ArmL", "position": [-0.3, 0.55, 0], "rotation": [0, 0, -5] },
            { "name": "ArmR", "position": [0.3, 0.55, 0], "rotation": [0, 0, 5] } ] },
          { "name": "LegL", "position": [-0.12, 0.9, 0] },
          { "name": "LegR", "position": [0.12, 0.9, 0] } ] } ] })";
}

const std::string kController = R"({ "class": "AnimationController",
    "states": [ { "name": "Idle" }, { "name": "Walk", "length": 1 }, { "name": "Run", "length": 0.6 },
                { "name": "Climb" }, { "name": "Hang" }, { "name": "End" }, { "name": "sad" },
                { "name": "Dance" } ],
    "bools": [ { "name": "isWalking" } ], "triggers": [ "win" ],
    "transitions": [ { "from": "Idle", "to": "Walk", "when": "isWalking" } ] })";
const std::string kActions = R"({ "class": "ActionPlayer", "actions": [
    { "name": "Happy", "seconds": 2.5, "loop": true }, { "name": "Sad", "seconds": 2.5, "loop": true },
    { "name": "Wave", "seconds": 1 } ] })";

class PoseRigTest : public test::RuntimeTest {
protected:
    void SetUp() override {
        rt->setShown(true);  // as a window does; headless runs pose nothing
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [ )" + figure("Dad", kController + "," + kActions) +
                                    "," + figure("Statue", "") + " ] }");
        load("Main");
    }
    PoseRig& rig(const std::string& who = "Dad") { return *find("Main/" + who + "/Figure").get<PoseRig>(); }
    AnimationController& anim() { return *find("Main/Dad").get<AnimationController>(); }
    engine::ActionPlayer& actions() { return *find("Main/Dad").get<engine::ActionPlayer>(); }
    engine::Object& limb(const std::string& path, const std::string& who = "Dad") {
        return find("Main/" + who + "/Figure/" + path);
    }
    // Forward swing of a limb hanging down: its end's z in the parent's space.
    float reach(const std::string& path, const std::string& who = "Dad") {
        return limb(path, who).localRotation().rotate({0, -1, 0}).z;
    }
};

TEST_F(PoseRigTest, TheGamesNamesEachShowTheirPose) {
    struct Case {
        const char* state;
        const char* boolean;  // set true, "" for none
        const char* action;   // played, "" for none
        Pose expected;
    };
    const Case cases[] = {
        {"Idle", "", "", Pose::Idle},
        {"Idle", "isWalking", "", Pose::Walk},  // the transition takes it to Walk
        {"Run", "", "", Pose::Run},
        {"Climb", "", "", Pose::Climb},
        {"Hang", "", "", Pose::Hang},
        {"End", "", "", Pose::Jump},
        {"sad", "", "", Pose::Slump},
        {"Dance", "isWalking", "", Pose::Walk},  // a state it does not know: the bool says
        {"Run", "", "Happy", Pose::Cheer},       // an action shows over the state
        {"Run", "", "Sad", Pose::HeadDown},
        {"End", "", "Wave", Pose::Jump},  // an action it does not know: the state says
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " / " + c.boolean + " / " + c.action);
        load("Main");
        if (*c.boolean) anim().setBool(c.boolean, true);
        anim().play(c.state);
        if (*c.action) actions().play(c.action);
        frames(2);
        EXPECT_EQ(rig().pose(), c.expected);
    }
    // A set trigger no transition consumed.
    load("Main");
    anim().play("Dance");
    anim().setTrigger("win");
    frames(1);
    EXPECT_EQ(rig().pose(), Pose::Jump);
}

TEST_F(PoseRigTest, AWalkSwingsTheLegsOppositeAndEachArmAgainstItsLeg) {
    anim().setBool("isWalking", true);
    seconds(0.2);  // past the blend from idle
    int swings = 0;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        const float left = reach("LegL"), right = reach("LegR");
        if (std::abs(left) < 0.1f) continue;
        ++swings;
        EXPECT_LT(left * right, 0) << "frame " << i;
        EXPECT_NEAR(left, -right, 0.02f);
        EXPECT_LT(left * reach("Hips/ArmL"), 0) << "frame " << i;
    }
    EXPECT_GT(swings, 30) << "one second of walking is one whole stride";
}

TEST_F(PoseRigTest, IdleBreathesWithTheLegsStillWhenNothingIsSet) {
    for (const char* who : {"Dad", "Statue"}) {  // a controller at Idle, and nothing to read at all
        SCOPED_TRACE(who);
        const engine::Quat legAtRest = limb("LegL", who).localRotation();
        float lowest = 10, highest = -10;
        for (int i = 0; i < 4 * 60; ++i) {
            frames(1);
            const float y = limb("Hips", who).localPosition().y;
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
        }
        EXPECT_EQ(rig(who).pose(), Pose::Idle);
        EXPECT_GT(highest - lowest, 0.005f) << "the chest rises and falls";
        EXPECT_LT(highest - lowest, 0.05f);
        EXPECT_EQ(limb("LegL", who).localRotation(), legAtRest);
    }
}

TEST_F(PoseRigTest, AStateItDoesNotKnowPosesNothing) {
    // As the file puts them.
    const engine::Quat armAtRest = engine::Quat::euler({0, 0, -5});
    const engine::Vec3 hipsAtRest{0, 0.9f, 0};
    // From the start: the limbs stay as the file put them.
    load("Main");
    anim().play("Dance");
    frames(30);
    EXPECT_EQ(rig().pose(), Pose::None);
    EXPECT_EQ(limb("Hips/ArmL").localRotation(), armAtRest);
    EXPECT_EQ(limb("Hips").localPosition(), hipsAtRest);
    // After a pose: they go back there.
    anim().play("Run");
    frames(30);
    EXPECT_NE(limb("Hips/ArmL").localRotation(), armAtRest);
    anim().play("Dance");
    frames(30);
    EXPECT_EQ(limb("Hips/ArmL").localRotation(), armAtRest);
    EXPECT_EQ(limb("Hips").localPosition(), hipsAtRest);
    EXPECT_EQ(find("Main/Dad/Figure").localPosition(), engine::Vec3{}) << "no lift left behind";
}

TEST_F(PoseRigTest, FramesNobodySeesPoseNothing) {
    const engine::Quat armAtRest = engine::Quat::euler({0, 0, -5});
    rt->setShown(false);  // a headless run
    load("Main");
    anim().play("Run");
    frames(30);
    EXPECT_EQ(limb("Hips/ArmL").localRotation(), armAtRest);
    rt->setShown(true);
    frames(1);
    EXPECT_NE(limb("Hips/ArmL").localRotation(), armAtRest);
}

// A fresh runtime, so that which system is made first is up to the scene.
class PoseRigFirst : public test::RuntimeTest {
protected:
    PoseRigFirst() { rt->setShown(true); }
};

TEST_F(PoseRigFirst, PosesInTheFrameTheControllerChangedThoughTheRigWasMadeFirst) {
    // The rig comes before the controller on one object, so its system is asked for first.
    writeFile("Early.scene", R"({ "scene": "Early", "objects": [ { "name": "Kid", "components": [
        { "class": "PoseRig", "legLeft": "Kid/Leg" }, )" + kController + R"( ],
        "children": [ { "name": "Leg" } ] } ] })");
    load("Early");
    find("Early/Kid").get<AnimationController>()->setBool("isWalking", true);
    frames(1);
    EXPECT_EQ(find("Early/Kid").get<AnimationController>()->state(), "Walk");
    EXPECT_EQ(find("Early/Kid").get<PoseRig>()->pose(), Pose::Walk);
}

TEST_F(PoseRigTest, ARigCarriedAboutWalksOrRunsAndStopsWithIt) {
    engine::Object& statue = find("Main/Statue");
    auto carry = [&](float unitsPerSecond, int n) {
        for (int i = 0; i < n; ++i) {
            statue.setPosition(statue.position() + engine::Vec3{0, 0, unitsPerSecond / 60});
            frames(1);
        }
    };
    carry(1.5f, 30);
    EXPECT_EQ(rig("Statue").pose(), Pose::Walk);
    carry(5, 30);
    EXPECT_EQ(rig("Statue").pose(), Pose::Run);
    frames(5);
    EXPECT_EQ(rig("Statue").pose(), Pose::Idle);
    // Time standing still is no stop: the pose stays as it was.
    carry(1.5f, 30);
    const engine::Quat leg = limb("LegL", "Statue").localRotation();
    rt->setTimeScale(0);
    frames(10);
    EXPECT_EQ(limb("LegL", "Statue").localRotation(), leg);
}

TEST_F(PoseRigTest, ABadPoseWordIsNamedAndTheRestStillPoses) {
    writeFile("Bad.scene", R"({ "scene": "Bad", "objects": [ { "name": "Kid", "components": [
        { "class": "PoseRig", "legLeft": "Kid/Leg",
          "poses": [ { "name": "Crawl", "pose": "crawl" }, { "name": "Boogie", "pose": "cheer" } ] },
        { "class": "AnimationController", "states": [ { "name": "Boogie" } ] } ],
        "children": [ { "name": "Leg" } ] } ] })");
    load("Bad");
    EXPECT_TRUE(log.contains("\"crawl\" for \"Crawl\" is no pose")) << "PoseRig on Bad/Kid";
    frames(1);
    EXPECT_EQ(find("Bad/Kid").get<PoseRig>()->pose(), Pose::Cheer);
}

}  // namespace
