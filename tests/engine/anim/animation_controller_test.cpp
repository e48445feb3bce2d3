// The animation controller: parameters and triggers driving transitions, playing
// a state by name, the clock and its speed, the enabled flag, events, unknown
// names and broken definitions.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/anim/animation_controller.h"
#include "engine/ui/button.h"
#include "support/test_runtime.h"

using engine::AnimationController;
using test::Probe;
using Events = std::vector<std::string>;

namespace {

const char* kScene = R"({ "scene": "Main", "objects": [
  { "name": "Counter", "components": [ { "class": "Probe", "label": "counter" } ] },
  { "name": "Baby", "components": [ { "class": "AnimationController",
      "bools": [ { "name": "Run" } ],
      "triggers": [ "win", "wave" ],
      "states": [
        { "name": "Idle", "length": 2 },
        { "name": "Run", "length": 0.5 },
        { "name": "Win", "length": 1, "loop": false,
          "events": [ { "time": 1, "call": [ { "on": "Counter", "call": "Probe.Note", "arg": "win over" } ] } ] } ],
      "transitions": [
        { "from": "Idle", "to": "Run", "when": "Run" },
        { "from": "Run", "to": "Idle", "when": "Run", "is": false },
        { "to": "Win", "trigger": "win" },
        { "from": "Win", "to": "Idle", "atEnd": true } ] } ] },
  { "name": "Clock", "components": [ { "class": "AnimationController",
      "states": [ { "name": "Spin", "length": 1,
        "events": [ { "time": 0.5, "call": [ { "on": "Counter", "call": "Probe.Note", "arg": "half" } ] },
                    { "time": 0, "call": [ { "on": "Counter", "call": "Probe.Note", "arg": "start" } ] } ] } ] } ] },
  { "name": "Button", "components": [ { "class": "Button", "onClick": [
      { "on": "Baby", "call": "AnimationController.SetBoolTrue", "arg": "Run" },
      { "on": "Baby", "call": "AnimationController.SetSpeed", "arg": 0.5 } ] } ] }
] })";

class Animation : public test::RuntimeTest {
protected:
    void SetUp() override {
        writeFile("Main.scene", kScene);
        load("Main");
        Probe::events.clear();
    }
    AnimationController& anim(const std::string& name) { return *find("Main/" + name).get<AnimationController>(); }
};

TEST_F(Animation, BoolsAndTriggersDriveTheStates) {
    AnimationController& baby = anim("Baby");
    EXPECT_EQ(baby.state(), "Idle");  // the first state when none is named

    baby.setBool("Run", true);
    EXPECT_TRUE(baby.getBool("Run"));
    frames(1);
    EXPECT_EQ(baby.state(), "Run");

    // A trigger waits until a transition takes it, and is used up by it.
    baby.setTrigger("win");
    EXPECT_TRUE(baby.isTriggerSet("win"));
    frames(1);
    EXPECT_EQ(baby.state(), "Win");
    EXPECT_FALSE(baby.isTriggerSet("win"));

    // The one-pass state holds to its end whatever "Run" says, fires its end event
    // once, then goes back to Idle and on to Run.
    frames(58);
    EXPECT_EQ(baby.state(), "Win");
    EXPECT_LT(baby.normalizedTime(), 1.0f);
    frames(4);
    EXPECT_EQ(baby.state(), "Run");
    frames(30);
    EXPECT_EQ(std::count(Probe::events.begin(), Probe::events.end(), "counter:note:win over"), 1);

    baby.setBool("Run", false);
    frames(1);
    EXPECT_EQ(baby.state(), "Idle");
}

TEST_F(Animation, TriggerWithoutTransitionIsReadOnce) {
    AnimationController& baby = anim("Baby");
    baby.setTrigger("wave");
    frames(3);
    EXPECT_TRUE(baby.consumeTrigger("wave"));
    EXPECT_FALSE(baby.consumeTrigger("wave"));
    baby.setTrigger("wave");
    baby.resetTrigger("wave");
    EXPECT_FALSE(baby.isTriggerSet("wave"));
}

TEST_F(Animation, ClockFollowsSpeedAndGameTime) {
    AnimationController& clock = anim("Clock");
    const float start = clock.normalizedTime();  // the loading frame already ran
    seconds(0.25);
    EXPECT_NEAR(clock.normalizedTime() - start, 0.25f, 1e-4);

    clock.setSpeed(2);
    EXPECT_FLOAT_EQ(clock.stateSpeed(), 2);
    seconds(0.5);  // a whole pass more: wraps round
    EXPECT_NEAR(clock.normalizedTime() - start, 0.25f, 1e-4);
    EXPECT_EQ(clock.passes(), 1);

    EXPECT_THROW(clock.setSpeed(-1), std::invalid_argument);
    EXPECT_FLOAT_EQ(clock.speed(), 2);

    // Time scale 0 holds game-time animation; unscaled animation goes on.
    rt->setTimeScale(0);
    float held = clock.normalizedTime();
    frames(10);
    EXPECT_FLOAT_EQ(clock.normalizedTime(), held);
    clock.unscaledTime = true;
    frames(6);
    EXPECT_NEAR(clock.normalizedTime() - held, 0.2f, 1e-4);
}

TEST_F(Animation, PlayRestartsTheNamedState) {
    AnimationController& baby = anim("Baby");
    baby.play("Win");
    EXPECT_EQ(baby.state(), "Win");
    EXPECT_EQ(baby.normalizedTime(), 0);
    frames(30);
    EXPECT_NEAR(baby.normalizedTime(), 0.5f, 1e-4);
    baby.play("Win");  // also the current state
    EXPECT_EQ(baby.normalizedTime(), 0);
}

TEST_F(Animation, UnknownNamesAreIgnoredQuietlyAndKept) {
    AnimationController& baby = anim("Baby");
    const auto linesBefore = log.lines.size();
    baby.setBool("isWalking", true);
    baby.setBool("isWalking", false);
    EXPECT_FALSE(baby.getBool("isWalking"));
    baby.setTrigger("Run");  // a bool, not a trigger
    baby.play("sad");
    frames(1);
    EXPECT_EQ(baby.state(), "Idle");
    EXPECT_FALSE(baby.getBool("Run"));
    EXPECT_EQ(baby.ignoredNames(), (std::vector<std::string>{"isWalking", "Run", "sad"}));
    EXPECT_EQ(log.lines.size(), linesBefore);
}

TEST_F(Animation, DisabledControllerHoldsItsClockButTakesOrders) {
    AnimationController& baby = anim("Baby");
    baby.setBool("Run", true);
    baby.play("Run");
    frames(6);
    const float at = baby.normalizedTime();
    baby.setEnabled(false);
    baby.setBool("Run", false);  // would take it to Idle if it were running
    frames(10);
    EXPECT_EQ(baby.state(), "Run");
    EXPECT_FLOAT_EQ(baby.normalizedTime(), at);

    baby.setEnabled(true);
    frames(1);
    EXPECT_EQ(baby.state(), "Idle");
}

TEST_F(Animation, EventsFireOncePerPass) {
    // Entered in the loading frame: the event at 0 fired then.
    AnimationController& clock = anim("Clock");
    frames(104);  // 1.75 s in all
    EXPECT_EQ(Probe::events,
              (Events{"counter:note:half", "counter:note:start", "counter:note:half"}));
    EXPECT_EQ(clock.passes(), 1);

    // A frame of several passes fires each event once, not once per pass.
    Probe::events.clear();
    rt->frame(3.0);
    EXPECT_EQ(Probe::events, (Events{"counter:note:start", "counter:note:half"}));

    // play() enters again, and the event at 0 is due again.
    Probe::events.clear();
    clock.play("Spin");
    frames(1);
    EXPECT_EQ(Probe::events, (Events{"counter:note:start"}));
}

TEST_F(Animation, SceneEventsReachTheOperations) {
    find("Main/Button").get<engine::Button>()->click();
    EXPECT_TRUE(anim("Baby").getBool("Run"));
    EXPECT_FLOAT_EQ(anim("Baby").speed(), 0.5f);
    for (const char* op : {"Play", "SetTrigger", "ResetTrigger", "SetBoolTrue", "SetBoolFalse", "SetSpeed"})
        EXPECT_NE(AnimationController::staticClass().op(op), nullptr) << op;
}

TEST_F(Animation, BrokenDefinitionIsReportedAndTheRestWorks) {
    writeFile("Broken.scene", R"({ "scene": "Broken", "objects": [
      { "name": "Baby", "components": [ { "class": "AnimationController", "defaultState": "Idle",
          "bools": [ { "name": "Run" }, { "name": "Run" } ],
          "states": [ { "name": "Idle" }, { "name": "Run", "length": 0 } ],
          "transitions": [ { "from": "Idle", "to": "Jump", "when": "Run" },
                           { "from": "Idle", "to": "Run", "when": "Run" } ] } ] }
    ] })");
    load("Broken");
    EXPECT_TRUE(log.contains("AnimationController on Broken/Baby"));
    EXPECT_TRUE(log.contains("parameter \"Run\" is defined twice"));
    EXPECT_TRUE(log.contains("state \"Run\": length must be above 0"));
    EXPECT_TRUE(log.contains("transition 0 goes to unknown state \"Jump\""));

    AnimationController& baby = *find("Broken/Baby").get<AnimationController>();
    baby.setBool("Run", true);
    frames(1);
    EXPECT_EQ(baby.state(), "Run");
    const float entered = baby.normalizedTime();
    frames(30);
    EXPECT_NEAR(baby.normalizedTime() - entered, 0.5f, 1e-4);  // its length fell back to 1 s
}

}  // namespace
