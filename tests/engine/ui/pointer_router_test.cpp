// Pointer routing: clicks, releases away from the button, the topmost widget
// winning, widgets that let the pointer through or stop it, several fingers,
// and slider drags with their value event.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/ui/pointer_router.h"
#include "support/test_runtime.h"

using engine::Button;
using engine::PointerRouter;
using engine::Slider;
using engine::Vec2;
using test::Probe;
using Events = std::vector<std::string>;

namespace {

// Hears a slider's value through a float operation, as a volume setting does.
class VolumeSink : public engine::Component {
    ENGINE_COMPONENT(VolumeSink)
public:
    VolumeSink() = default;
    // Keeps the values in the order they arrive, so a test that compares the whole list also
    // catches a value delivered twice or too early.
    std::vector<float> heard;
    void SetVolume(float v) { heard.push_back(v); }
};

}  // namespace

// Scene bindings reach the method through this string: the fixture's "VolumeSink.SetVolume" must
// match both the class and the operation name given here.
ENGINE_REGISTER(VolumeSink, engine::Component) { c.op("SetVolume", &VolumeSink::SetVolume); }

namespace {

// Widgets pinned by their top-left corner, so offsets read as screen pixels on
// the 1920 x 1080 reference screen.
std::string widget(const std::string& name, int x, int y, int w, int h, const std::string& extra,
                   const std::string& layoutExtra = "", bool active = true) {
    // `extra` is put after the RectLayout as further components and gets its comma here.
    // `layoutExtra` lands inside the RectLayout's own braces, so the caller must start it with a
    // comma.
    return R"({ "name": ")" + name + R"(", "active": )" + (active ? "true" : "false") +
           R"(, "components": [ { "class": "RectLayout", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
             "offset": [)" + std::to_string(x) + ", " + std::to_string(y) + R"(], "size": [)" + std::to_string(w) +
           ", " + std::to_string(h) + "]" + layoutExtra + " }" + (extra.empty() ? "" : ", " + extra) + " ] }";
}

// The note comes back from the probe as "log:note:" plus the text. `more` is pasted behind the
// onClick list and therefore has to begin with a comma.
std::string button(const std::string& note, const std::string& more = "") {
    return R"({ "class": "Button", "onClick": [ { "on": "Log", "call": "Probe.Note", "arg": ")" + note + R"(" } ])" +
           more + " }";
}

class Routing : public test::RuntimeTest {
protected:
    Routing() {
        // Only Play gets press and release bindings, so the other buttons leave a single note for
        // a click and none for a bare press.
        std::string playEvents = R"(, "onPress": [ { "on": "Log", "call": "Probe.Note", "arg": "press" } ],
             "onRelease": [ { "on": "Log", "call": "Probe.Note", "arg": "release" } ])";
        // Two bindings hang on one event: the first operation takes the slider's float, the second
        // keeps its fixed argument. That lets one drag test both ways of passing a value.
        std::string volume = R"({ "class": "Slider", "value": 0.5, "onValueChanged": [
             { "on": "Log", "call": "VolumeSink.SetVolume" },
             { "on": "Log", "call": "Probe.Note", "arg": "volume" } ] })";
        // The order of the children matters, as later siblings lie over earlier ones. Under comes
        // first and spans 0..600 by 0..300, so Locked, Hidden, Cover and Blocker all sit on top of
        // it, and a press they let through shows up as "under".
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [
          { "name": "Log", "components": [ { "class": "Probe", "label": "log" }, { "class": "VolumeSink" } ] },
          { "name": "Ui", "components": [ { "class": "UiRoot", "referenceResolution": [1920, 1080] } ], "children": [ )" +
                                    widget("Under", 0, 0, 600, 300, button("under")) + ", " +
                                    widget("Locked", 0, 0, 100, 100, button("locked", R"(, "interactable": false)")) +
                                    ", " + widget("Hidden", 100, 0, 100, 100, button("hidden"), "", false) + ", " +
                                    widget("Cover", 200, 0, 100, 100, button("cover")) + ", " +
                                    widget("Blocker", 300, 0, 100, 100, "", R"(, "blocksPointer": true)") + ", " +
                                    widget("Play", 1000, 500, 200, 100, button("click", playEvents)) + ", " +
                                    widget("Other", 1400, 500, 200, 100, button("other")) + ", " +
                                    widget("Volume", 100, 800, 400, 40, volume) + ", " +
                                    widget("Frozen", 100, 900, 400, 40,
                                           R"({ "class": "Slider", "value": 0.5, "interactable": false })") +
                                    " ] } ] }");
        load("Main");
        // Drops whatever was noted while the scene loaded, so each test compares only the events
        // it caused itself.
        Probe::events.clear();
    }

    PointerRouter& router() { return rt->system<PointerRouter>(); }
    void tap(Vec2 p, int pointer = 0) {
        router().routePointerDown(p, pointer);
        router().routePointerUp(p, pointer);
    }
    // The result of get is dereferenced unchecked, so the path must name an object that carries a
    // Button. The same holds for the slider below.
    Button& buttonAt(const std::string& path) { return *find("Main/Ui/" + path).get<Button>(); }
    Slider& sliderAt(const std::string& path) { return *find("Main/Ui/" + path).get<Slider>(); }
    std::vector<float>& heard() { return find("Main/Log").get<VolumeSink>()->heard; }
};

TEST_F(Routing, PressAndReleaseOverTheButtonClicks) {
    // Play spans 1000..1200 by 500..600, which makes this its centre. The later move to (1150,
    // 560) stays inside, and so the release counts as a click.
    router().routePointerDown({1100, 550});
    EXPECT_TRUE(buttonAt("Play").held());
    EXPECT_EQ(router().heldButton(), &buttonAt("Play"));
    router().routePointerMove({1150, 560});
    router().routePointerUp({1150, 560});
    // The order is part of the check: the release is heard before the click.
    EXPECT_EQ(Probe::events, (Events{"log:note:press", "log:note:release", "log:note:click"}));
    EXPECT_FALSE(buttonAt("Play").held());
    EXPECT_EQ(rt->input().pointer(), (Vec2{1150, 560}));
}

TEST_F(Routing, ReleaseElsewhereReleasesWithoutClickAndTheOtherButtonHearsNothing) {
    router().routePointerDown({1100, 550});
    router().routePointerMove({1500, 550});
    // Other spans 1400..1600 by 500..600. It lies under the release but never had the press, so it
    // must not click.
    router().routePointerUp({1500, 550});  // over Other
    router().routePointerDown({1100, 550});
    router().routePointerUp({10, 1000});   // over nothing
    EXPECT_EQ(Probe::events, (Events{"log:note:press", "log:note:release", "log:note:press", "log:note:release"}));
}

TEST_F(Routing, ReleaseAfterTheButtonWentAwayIsNoClick) {
    router().routePointerDown({1100, 550});
    // The button disappears between press and release. Its listeners still hear exactly one
    // release, which lets them undo what the press began, but no click follows.
    find("Main/Ui/Play").setActive(false);
    router().routePointerUp({1100, 550});
    EXPECT_EQ(Probe::events, (Events{"log:note:press", "log:note:release"}));
}

TEST_F(Routing, TopmostTakesThePointerAndOthersLetItThroughOrStopIt) {
    struct Case {
        Vec2 at;
        const char* heard;  // nullptr: nothing clicks
    };
    const Case cases[] = {
        {{250, 50}, "cover"},   // drawn over Under
        {{50, 50}, "under"},    // Locked is not interactable: through to Under
        {{150, 50}, "under"},   // Hidden is inactive: through to Under
        {{350, 50}, nullptr},   // the blocker stops the pointer short of Under
        {{450, 50}, "under"},
        {{1000, 500}, "click"},  // top-left edge belongs to the button...
        {{1200, 600}, nullptr},  // ...the bottom-right one does not
    };
    for (const auto& c : cases) {
        // Cleared for each point, since otherwise the notes of earlier taps would be counted
        // again.
        Probe::events.clear();
        tap(c.at);
        Events clicks;
        // Play also notes its press and release. Leaving those out lets one table compare clicks
        // alone: a tap at (1000, 500) notes three events and keeps only "click".
        for (const auto& e : Probe::events)
            if (e != "log:note:press" && e != "log:note:release") clicks.push_back(e);
        EXPECT_EQ(clicks, c.heard ? Events{std::string("log:note:") + c.heard} : Events{})
            << "at " << c.at.x << ", " << c.at.y;
    }
    // A blocker is still reported as the object that was hit, only without a button. That sets it
    // apart from a point over nothing, where the whole result tests false.
    auto blocked = router().hitTest({350, 50});
    EXPECT_EQ(blocked.object, &find("Main/Ui/Blocker"));
    EXPECT_EQ(blocked.button, nullptr);
    EXPECT_FALSE(router().hitTest({10, 1000}));
}

TEST_F(Routing, HitTestFollowsTheScreenSize) {
    router().setScreenSize({960, 540});  // half the reference: every widget at half size
    // At half size Play spans 500..600 by 250..300, so (550, 275) is its centre. The full-size
    // centre (1100, 550) must miss now, which shows that the hit test uses the new screen size.
    EXPECT_EQ(router().hitTest({550, 275}).button, &buttonAt("Play"));
    EXPECT_FALSE(router().hitTest({1100, 550}));
}

TEST_F(Routing, EachFingerKeepsItsOwnButton) {
    router().routePointerDown({1100, 550}, 0);
    // Pointer 1 is captured and let go while pointer 0 still holds Play, so captures have to be
    // kept by pointer and not in one shared slot.
    tap({1500, 550}, 1);                       // a second finger clicks Other meanwhile
    router().routePointerDown({1100, 550}, 2);  // a third finger cannot take the held button
    router().routePointerUp({1100, 550}, 2);
    router().routePointerUp({1100, 550}, 0);
    // Pointer 2 adds no entry of its own. Play notes one press, one release and one click, all
    // from pointer 0.
    EXPECT_EQ(Probe::events,
              (Events{"log:note:press", "log:note:other", "log:note:release", "log:note:click"}));
}

TEST_F(Routing, ButtonColourShowsHeldAndLockedStates) {
    Button& play = buttonAt("Play");
    play.color = {0, 1, 0, 1};
    EXPECT_EQ(play.displayColor(), (engine::Color{0, 1, 0, 1}));
    router().routePointerDown({1100, 550});
    // Holding multiplies the colour channels by 0.78 and leaves alpha alone: green goes from 1 to
    // 0.78.
    EXPECT_EQ(play.displayColor(), (engine::Color{0, 0.78f, 0, 1}));
    router().routePointerUp({1100, 550});
    play.interactable = false;
    // A locked button keeps the 0.78 tint and halves its alpha as well, so it can be told from a
    // held one.
    EXPECT_EQ(play.displayColor(), (engine::Color{0, 0.78f, 0, 0.5f}));
}

TEST_F(Routing, SliderFollowsTheDragWithinItsRangeAndPassesTheValue) {
    Slider& volume = sliderAt("Volume");  // 400 px wide from x = 100
    router().routePointerDown({200, 820});
    // The value is the distance along the track: (200 - 100) / 400 = 0.25. The press alone sets
    // it, before any move.
    EXPECT_FLOAT_EQ(volume.value(), 0.25f);
    // The slider keeps the pointer after it leaves the rectangle, and the y coordinate plays no
    // part. (700 - 100) / 400 = 1.5 is clamped to 1.
    router().routePointerMove({700, 2000});  // far past the right end, off the slider
    EXPECT_FLOAT_EQ(volume.value(), 1);
    router().routePointerMove({-50, 820});
    EXPECT_FLOAT_EQ(volume.value(), 0);
    router().routePointerMove({-80, 820});  // no change, no event
    // The release position counts too: (400 - 100) / 400 = 0.75 is applied although no move went
    // there first.
    router().routePointerUp({400, 820});
    EXPECT_FLOAT_EQ(volume.value(), 0.75f);
    router().routePointerMove({100, 820});  // released: moves go nowhere
    EXPECT_FLOAT_EQ(volume.value(), 0.75f);

    // Four entries for five moves and presses: the drag from -50 to -80 stays clamped at 0 and
    // must not be sent again.
    EXPECT_EQ(heard(), (std::vector<float>{0.25f, 1, 0, 0.75f}));
    // A binding whose operation takes no float keeps the argument it was given.
    EXPECT_EQ(Probe::events, (Events(4, "log:note:volume")));

    tap({300, 920});  // Frozen is not interactable
    EXPECT_FLOAT_EQ(sliderAt("Frozen").value(), 0.5f);
}

TEST_F(Routing, SliderValueIsClampedOnEveryWriteAndCodeListenersLiveWithTheirOwner) {
    // Frozen refuses the pointer, but code may still write to it; interactable does not guard the
    // setters.
    Slider& s = sliderAt("Frozen");
    s.minValue = 10;
    s.maxValue = 20;
    // No setter has run since the range changed, so the stored 0.5 is clamped when it is read.
    EXPECT_FLOAT_EQ(s.value(), 10);  // the old value falls below the new range
    std::vector<float> got;
    auto& owner = rt->createObject("Listener");
    // The listener is tied to the component passed first. It captures `got` by reference, so that
    // list must live as long as the listener can be called.
    s.onValueChanged.listen(*owner.add<VolumeSink>(), [&got](float v) { got.push_back(v); });
    s.setValue(25);
    // NaN would slip through a clamp made of plain comparisons. It is refused with a log message,
    // and the value stays at 20.
    s.setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(s.value(), 20);
    EXPECT_TRUE(log.contains("not a number"));
    // Half of the range 10..20 is 15, and listeners hear that final value, not the 0.5.
    s.setNormalizedValue(0.5f);
    s.setValueQuietly(12);
    rt->destroy(owner);
    s.setValue(11);
    // 25 arrives clamped as 20, then comes 15. The NaN, the quiet write of 12 and the 11 written
    // after the owner was destroyed are not heard.
    EXPECT_EQ(got, (std::vector<float>{20, 15}));
    EXPECT_EQ(s.onValueChanged.listenerCount(), 0u);
    EXPECT_FLOAT_EQ(s.value(), 11);
}

TEST_F(Routing, VerticalReversedSliderRunsTopToBottom) {
    Slider& s = sliderAt("Volume");
    // The rectangle is handed in directly, so the widget's real 400 by 40 layout has no influence
    // here.
    engine::PixelRect rect{0, 0, 40, 400};
    s.axis = engine::SliderAxis::Vertical;
    // y grows downwards: 100 of 400 is a quarter from the top, which is 1 - 0.25 = 0.75 counted
    // from the bottom. Reversing the slider gives the 0.25.
    EXPECT_FLOAT_EQ(s.valueAt({20, 100}, rect), 0.75f);  // up is more
    s.reversed = true;
    EXPECT_FLOAT_EQ(s.valueAt({20, 100}, rect), 0.25f);
}

}  // namespace
