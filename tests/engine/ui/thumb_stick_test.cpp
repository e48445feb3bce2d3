// The on-screen stick: the value a finger gives, the dead zone and the rim,
// springing back, hiding from the mouse until a touch, several fingers at once
// with a button, and a stick taken off screen mid-drag.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/ui/pointer_router.h"
#include "engine/ui/thumb_stick.h"
#include "support/test_runtime.h"

using engine::kFirstTouchPointer;
using engine::kMousePointer;
using engine::PointerRouter;
using engine::ThumbStick;
using engine::Vec2;
using test::Probe;
using Events = std::vector<std::string>;

namespace {

// On the 1920 x 1080 reference screen: the stick's square spans 100..500 on
// both axes (centre 300, 300), radius 100 px; a button at 1000..1400 x 500..700;
// an "Under" button below the stick catches what the stick lets through.
constexpr Vec2 kCentre{300, 300};
constexpr int kFinger = kFirstTouchPointer;
constexpr int kThumb = kFirstTouchPointer + 1;

class Stick : public test::RuntimeTest {
protected:
    void build(const char* showOn = "touch") {
        auto corner = [](const char* name, int x, int y, int w, int h, const std::string& extra) {
            return R"({ "name": ")" + std::string(name) +
                   R"(", "components": [ { "class": "RectLayout", "anchorMin": [0, 0], "anchorMax": [0, 0],
                     "pivot": [0, 0], "offset": [)" + std::to_string(x) + ", " + std::to_string(y) + R"(], "size": [)" +
                   std::to_string(w) + ", " + std::to_string(h) + "] }" + extra;
        };
        auto note = [](const char* what) {
            return R"([ { "on": "/Log", "call": "Probe.Note", "arg": ")" + std::string(what) + R"(" } ])";
        };
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [
          { "name": "Log", "components": [ { "class": "Probe", "label": "log" } ] },
          { "name": "Ui", "components": [ { "class": "UiRoot", "referenceResolution": [1920, 1080] } ], "children": [ )" +
                                    corner("Under", 0, 0, 600, 600, R"(, { "class": "Button", "onClick": )" +
                                                                        note("under") + " } ] }") +
                                    ", " +
                                    corner("Stick", 100, 100, 400, 400,
                                           R"(, { "class": "ThumbStick", "radius": 100, "deadZone": 0.2,
                                                  "showOn": ")" + std::string(showOn) +
                                               R"(", "base": "/Ui/Stick/Base", "knob": "/Ui/Stick/Knob" } ],
                                              "children": [
                                                { "name": "Base", "active": false, "components": [ { "class": "RectLayout" } ] },
                                                { "name": "Knob", "active": false, "components": [ { "class": "RectLayout" } ] } ] })") +
                                    ", " +
                                    corner("Search", 1000, 500, 400, 200,
                                           R"(, { "class": "Button", "onPress": )" + note("press") +
                                               R"(, "onRelease": )" + note("release") + R"(, "onClick": )" +
                                               note("click") + " } ] }") +
                                    " ] } ] }");
        load("Main");
        Probe::events.clear();
    }

    PointerRouter& router() { return rt->system<PointerRouter>(); }
    ThumbStick& stick() { return *find("Main/Ui/Stick").get<ThumbStick>(); }
    Vec2 knobOffset() { return find("Main/Ui/Stick/Knob").get<engine::RectLayout>()->offset; }
    void expectValue(Vec2 want, const std::string& what) {
        EXPECT_NEAR(stick().value().x, want.x, 1e-4f) << what;
        EXPECT_NEAR(stick().value().y, want.y, 1e-4f) << what;
    }
};

TEST_F(Stick, AFingerGivesADirectionAndStrengthAndLiftingSpringsBack) {
    build("always");
    struct Case {
        const char* what;
        Vec2 finger;  // from the centre, screen pixels (y down)
        Vec2 value;
    };
    // Past the dead zone (0.2) the strength runs from 0: half the radius reads (0.5 - 0.2) / 0.8.
    for (const Case& c : {Case{"on the centre", {0, 0}, {0, 0}}, Case{"inside the dead zone", {15, -10}, {0, 0}},
                          Case{"half way right", {50, 0}, {0.375f, 0}}, Case{"on the rim, up", {0, -100}, {0, 1}},
                          Case{"far past the rim, down-left", {-190, 190}, {-0.70711f, -0.70711f}}}) {
        router().routePointerDown(kCentre + c.finger, kFinger);
        expectValue(c.value, c.what);
        router().routePointerUp(kCentre + c.finger, kFinger);
        expectValue({0, 0}, std::string(c.what) + ", lifted");
    }

    // The knob follows the finger, within the radius, in layout units (y down).
    router().routePointerDown(kCentre, kFinger);
    router().routePointerMove(kCentre + Vec2{400, 0}, kFinger);
    EXPECT_EQ(knobOffset(), (Vec2{100, 0}));
    expectValue({1, 0}, "dragged out to the right");
    router().routePointerMove(kCentre + Vec2{0, 60}, kFinger);
    EXPECT_NEAR(knobOffset().y, 60, 1e-3f);
    expectValue({0, -0.5f}, "dragged down");
    router().routePointerUp({1500, 900}, kFinger);  // lifted far away: still a release
    EXPECT_EQ(knobOffset(), (Vec2{0, 0}));
    EXPECT_FALSE(stick().held());
    EXPECT_TRUE(Probe::events.empty());
}

TEST_F(Stick, HiddenFromTheMouseUntilTheFirstTouch) {
    build();
    frames(1);
    EXPECT_FALSE(stick().shown());
    EXPECT_FALSE(find("Main/Ui/Stick/Knob").activeSelf());
    // The mouse goes through a hidden stick to the button below.
    router().routePointerDown(kCentre + Vec2{0, -100}, kMousePointer);
    router().routePointerUp(kCentre + Vec2{0, -100}, kMousePointer);
    EXPECT_EQ(Probe::events, (Events{"log:note:under"}));
    expectValue({0, 0}, "after the mouse");

    // The very first finger takes it, and it stays shown after.
    router().routePointerDown(kCentre + Vec2{0, -100}, kFinger);
    expectValue({0, 1}, "first touch");
    frames(1);
    EXPECT_TRUE(find("Main/Ui/Stick/Base").activeSelf());
    EXPECT_TRUE(find("Main/Ui/Stick/Knob").activeSelf());
    router().routePointerUp(kCentre, kFinger);
    frames(1);
    EXPECT_TRUE(stick().shown());
    router().routePointerDown(kCentre + Vec2{100, 0}, kMousePointer);
    expectValue({1, 0}, "the mouse, once touch is known");
}

TEST_F(Stick, AThumbOnTheStickAndAFingerOnAButtonBothWork) {
    build("always");
    router().routePointerDown(kCentre + Vec2{0, -100}, kThumb);
    // Press, release and tap of the button with the stick held throughout.
    router().routePointerDown({1100, 600}, kFinger);
    EXPECT_EQ(router().heldButton(kFinger), find("Main/Ui/Search").get<engine::Button>());
    router().routePointerMove(kCentre + Vec2{100, 0}, kThumb);
    expectValue({1, 0}, "thumb moved while the button is held");
    router().routePointerUp({1150, 620}, kFinger);
    router().routePointerDown({1100, 600}, kFinger);
    router().routePointerMove({1600, 900}, kFinger);
    router().routePointerUp({1600, 900}, kFinger);  // left the button: no click
    EXPECT_EQ(Probe::events,
              (Events{"log:note:press", "log:note:release", "log:note:click", "log:note:press", "log:note:release"}));
    expectValue({1, 0}, "after the button's taps");

    // A second finger on the held stick takes nothing from the thumb.
    router().routePointerDown(kCentre + Vec2{-100, 0}, kFinger);
    EXPECT_EQ(router().heldStick(kFinger), nullptr);
    router().routePointerMove(kCentre + Vec2{-100, 0}, kFinger);
    router().routePointerUp(kCentre, kFinger);
    expectValue({1, 0}, "after the second finger");
    EXPECT_EQ(stick().heldBy(), kThumb);
    router().routePointerUp(kCentre, kThumb);
    expectValue({0, 0}, "thumb lifted");
    EXPECT_EQ(router().capturedPointers(), 0u);
}

TEST_F(Stick, TakenOffScreenMidDragItLetsGoAndTheOldFingerCannotSteerIt) {
    build("always");
    router().routePointerDown(kCentre + Vec2{0, -100}, kFinger);
    find("Main/Ui/Stick").setActive(false);
    expectValue({0, 0}, "hidden");
    find("Main/Ui/Stick").setActive(true);
    expectValue({0, 0}, "shown again");
    router().routePointerMove(kCentre + Vec2{100, 0}, kFinger);
    expectValue({0, 0}, "the old finger moves");
    router().routePointerUp(kCentre, kFinger);

    // A new finger takes it as usual.
    router().routePointerDown(kCentre + Vec2{100, 0}, kThumb);
    expectValue({1, 0}, "a new finger");
}

TEST_F(Stick, HeldByAScriptItReadsTheValueGiven) {
    build();
    struct Case {
        Vec2 held, value;
    };
    for (const Case& c : {Case{{0.5f, 0}, {0.5f, 0}}, Case{{-0.1f, 0.1f}, {-0.1f, 0.1f}}, Case{{1, 1}, {0.70711f, 0.70711f}}}) {
        stick().holdAt(c.held);
        expectValue(c.value, "held at " + std::to_string(c.held.x) + ", " + std::to_string(c.held.y));
    }
    stick().holdAt({0, 0});
    EXPECT_FALSE(stick().held());
    EXPECT_EQ(knobOffset(), (Vec2{0, 0}));
}

}  // namespace
