// The character action player: what plays, for how long, one-shot and looping
// actions, restarts, unknown names, and the scene's bindings.
#include <gtest/gtest.h>

#include "engine/motion/action_player.h"
#include "engine/ui/button.h"
#include "support/test_runtime.h"

using engine::ActionPlayer;

namespace {

// Each test starts with Idle already playing on Player. Happy is a one-shot of 2 seconds and Sad a
// loop of 1.5.
class ActionPlayerTest : public test::RuntimeTest {
protected:
    void SetUp() override {
        writeFile("Main.scene", R"({ "objects": [
          { "name": "Player", "components": [ { "class": "ActionPlayer", "action": "Idle", "playOnStart": true,
              "actions": [ { "name": "Idle", "seconds": 0 },
                           { "name": "Happy", "seconds": 2 },
                           { "name": "Sad", "seconds": 1.5, "loop": true } ] } ] },
          { "name": "Cheer", "components": [ { "class": "Button", "onClick": [
              { "on": "Player", "call": "ActionPlayer.PlayAction", "arg": "Happy" } ] } ] } ] })");
        load("Main");
    }
    ActionPlayer& player() { return *find("Main/Player").get<ActionPlayer>(); }
};

TEST_F(ActionPlayerTest, OneShotEndsInItsLastPoseAndLoopsWrap) {
    ActionPlayer& p = player();
    EXPECT_EQ(p.current(), "Idle");  // played when the scene started
    EXPECT_TRUE(p.playing());

    // Without an argument, play() takes the name from the action field; the calls below pass it
    // directly.
    p.action = "Happy";
    p.play();
    EXPECT_EQ(p.current(), "Happy");
    EXPECT_DOUBLE_EQ(p.time(), 0.0);
    seconds(1);
    EXPECT_NEAR(p.time(), 1.0, 1e-4);
    EXPECT_TRUE(p.playing());
    // That makes 2.5 seconds in an action of 2: it stops, stays current, and its phase holds at
    // the full length.
    seconds(1.5);
    EXPECT_FALSE(p.playing());
    EXPECT_EQ(p.current(), "Happy");
    EXPECT_DOUBLE_EQ(p.phase(), 2.0);

    p.play("Sad");
    // Two seconds into a loop of 1.5 leave a phase of 0.5.
    seconds(2);
    EXPECT_TRUE(p.playing());
    EXPECT_NEAR(p.phase(), 0.5, 1e-4);

    // The name does not change on a restart, so the count of plays is what tells the two apart.
    auto before = p.plays();
    p.play("Sad");  // the same action again starts over
    EXPECT_EQ(p.plays(), before + 1);
    EXPECT_DOUBLE_EQ(p.time(), 0.0);

    rt->setTimeScale(0);
    seconds(1);
    EXPECT_DOUBLE_EQ(p.time(), 0.0);
}

TEST_F(ActionPlayerTest, UnknownActionIsLoggedOnceAndTheCurrentOneGoesOn) {
    ActionPlayer& p = player();
    p.play("Happy");
    seconds(0.5);
    p.play("Dance");
    // Asked for twice, yet the log below holds a single line.
    p.play("Dance");
    EXPECT_EQ(p.current(), "Happy");
    EXPECT_TRUE(p.playing());
    // The refused name neither restarted Happy nor moved its time.
    EXPECT_NEAR(p.time(), 0.5, 1e-4);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "ActionPlayer on Main/Player: no action named \"Dance\"");
}

TEST_F(ActionPlayerTest, SceneEventsPlayActionsByName) {
    // The click goes through the scene's onClick binding, which passes "Happy" to PlayAction. Idle
    // was current before, so the change can only come from it.
    find("Main/Cheer").get<engine::Button>()->click();
    EXPECT_EQ(player().current(), "Happy");
    EXPECT_TRUE(player().playing());
}

}  // namespace
