// Space and Enter on a race's tap button: the button hears what a finger's tap
// would tell it, in the same order, and only while a finger could reach it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input.h"
#include "support/test_runtime.h"

namespace {

using engine::Key;

// The button's three events each call Note on the probe labelled "b", so a press is recorded as
// "b:note:press" and the order of the calls can be compared.
class RaceTapKeysTest : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        test::Probe::events.clear();
        writeFile("T.scene", R"({ "scene": "T", "objects": [
          { "name": "Log", "components": [ { "class": "Probe", "label": "b" } ] },
          { "name": "Canvas", "components": [ { "class": "UiRoot" } ], "children": [
            { "name": "Controls", "components": [ { "class": "RectLayout" } ], "children": [
              { "name": "Tap", "components": [ { "class": "RectLayout" },
                { "class": "Button",
                  "onPress": [ { "on": "/Log", "call": "Probe.Note", "arg": "press" } ],
                  "onRelease": [ { "on": "/Log", "call": "Probe.Note", "arg": "release" } ],
                  "onClick": [ { "on": "/Log", "call": "Probe.Note", "arg": "click" } ] },
                { "class": "RaceTapKeys" } ] } ] } ] } ] })");
        load("T");
        frames(1);
        // Loading makes the probe record its own create, enable and start; they are dropped here
        // so that the tests see only what the button sends.
        test::Probe::events.clear();
    }
    void down(Key k) { rt->input().pressKey(k); }
    void up(Key k) { rt->input().releaseKey(k); }
    // Empties the list as it reads it, so each expectation covers only what happened since the
    // call before.
    std::vector<std::string> heard() {
        auto e = test::Probe::events;
        test::Probe::events.clear();
        return e;
    }
    using V = std::vector<std::string>;
};

TEST_F(RaceTapKeysTest, AKeyStrokeIsATapOfTheButton) {
    for (Key k : {Key::Space, Key::Enter}) {
        down(k);
        // Two frames with the key held must give a single press: holding does not repeat it.
        frames(2);
        EXPECT_EQ(heard(), V{"b:note:press"}) << "held: pressed, not yet clicked";
        up(k);
        frames(1);
        EXPECT_EQ(heard(), (V{"b:note:release", "b:note:click"}));
    }
    // Down and up between two frames: still the whole tap, in that one frame.
    down(Key::Space);
    up(Key::Space);
    frames(1);
    EXPECT_EQ(heard(), (V{"b:note:press", "b:note:release", "b:note:click"}));
    down(Key::W);
    frames(1);
    up(Key::W);
    frames(1);
    EXPECT_EQ(heard(), V{}) << "other keys tap nothing";
}

// Enter goes down while Space is still held. The first tap must end with its release and click
// before the second press is heard, so presses never nest. The list is read once at the end, so
// the test fixes the order and not the frame of each event.
TEST_F(RaceTapKeysTest, KeysStruckInTurnAreTapsOfTheirOwn) {
    down(Key::Space);
    frames(1);
    down(Key::Enter);
    frames(1);
    up(Key::Space);
    frames(1);
    up(Key::Enter);
    frames(1);
    EXPECT_EQ(heard(), (V{"b:note:press", "b:note:release", "b:note:click", "b:note:press", "b:note:release",
                          "b:note:click"}));
}

TEST_F(RaceTapKeysTest, HiddenControlsTakeNoKeyAndLetAHeldOneGoWithoutAClick) {
    // Hides the button's parent, not the button itself: the keys must heed whether the whole
    // branch is active.
    find("T/Canvas/Controls").setActive(false);
    down(Key::Space);
    frames(1);
    up(Key::Space);
    frames(1);
    EXPECT_EQ(heard(), V{}) << "before the race shows its controls";

    find("T/Canvas/Controls").setActive(true);
    down(Key::Enter);
    frames(1);
    find("T/Canvas/Controls").setActive(false);
    frames(1);
    // Hiding the controls under a held key gives the release but no click, so the button is not
    // left pressed and no tap is counted.
    EXPECT_EQ(heard(), (V{"b:note:press", "b:note:release"}));
    find("T/Canvas/Controls").setActive(true);
    // Enter has been down all along. Neither these frames nor the key's later release may send
    // anything; a new tap needs a new stroke.
    frames(2);
    up(Key::Enter);
    frames(1);
    EXPECT_EQ(heard(), V{}) << "a key still held from before is no new tap";
}

}  // namespace
