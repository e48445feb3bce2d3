// The recorder on the null window: what a player's input is written as, and
// the stick's words reading back exactly the value the played stick read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/window_host.h"
#include "driver/recorder.h"
#include "engine/anim/motion_comfort.h"
#include "engine/ui/pointer_router.h"
#include "engine/ui/slider.h"
#include "engine/ui/thumb_stick.h"
#include "platform/null_backend.h"
#include "services/platform_services.h"
#include "support/test_runtime.h"

using engine::Key;
using engine::Vec2;
using engine::driver::Recorder;
using engine::platform::NullBackend;
using engine::platform::PointerPhase;

namespace {

class RecorderTest : public test::RuntimeTest {
protected:
    RecorderTest() {
        std::string error;
        backend.open({}, error);
        // On a 1280 x 720 screen: Go at the top left, the slider at the top
        // right, the stick at the bottom left (always shown).
        writeFile("Rec.scene", R"({ "scene": "Rec", "objects": [
            { "name": "Canvas", "components": [ { "class": "UiRoot", "referenceResolution": [1280, 720] } ],
              "children": [
                { "name": "Go", "components": [
                  { "class": "RectLayout", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [200, 100] },
                  { "class": "Button" } ] },
                { "name": "Volume", "components": [
                  { "class": "RectLayout", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "size": [400, 100] },
                  { "class": "Slider" } ] },
                { "name": "Stick", "components": [
                  { "class": "RectLayout", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "size": [400, 400] },
                  { "class": "ThumbStick", "showOn": "touch" } ] } ] } ] })");
        host = std::make_unique<engine::app::WindowHost>(backend, *rt, "no-font.ttf", &services->device, &services->ads);
        load("Rec");
    }

    // The lines after `boot`.
    std::vector<std::string> inputs(const Recorder& r) {
        std::vector<std::string> lines;
        std::istringstream in(r.text());
        bool booted = false;
        for (std::string line; std::getline(in, line);) {
            if (booted) lines.push_back(line);
            booted = booted || line == "boot";
        }
        return lines;
    }

    void frame() { host->stepFrame(1.0 / 60); }

    NullBackend backend;
    std::unique_ptr<engine::app::WindowHost> host;
};

}  // namespace

TEST_F(RecorderTest, InputIsWrittenAsWhatItDidToTheGame) {
    Recorder recorder(*rt);
    recorder.begin(*services, 3, {});
    host->setRecorder(&recorder);
    const Vec2 go{100, 50}, off{640, 360}, stick{200, 520};

    backend.sendKey(Key::W, true);
    backend.sendKey(Key::W, true);  // a second key mapped to W: nothing new
    frame();
    backend.sendKey(Key::Space, true);
    backend.sendKey(Key::W, false);
    backend.sendPointer(PointerPhase::Down, go);  // a tap within one frame
    backend.sendPointer(PointerPhase::Up, go);
    frame();
    frame();
    backend.sendPointer(PointerPhase::Down, go);
    frame();
    backend.sendPointer(PointerPhase::Move, off);
    backend.sendPointer(PointerPhase::Up, off);  // slid off: no click
    backend.sendPointer(PointerPhase::Down, go);
    frame();
    backend.sendPointer(PointerPhase::Up, go);
    // The slider from its left end to its middle.
    backend.sendPointer(PointerPhase::Down, {880, 50});
    backend.sendPointer(PointerPhase::Move, {1080, 50});
    backend.sendPointer(PointerPhase::Up, {1080, 50});
    frame();
    // A finger on the stick: the game learns of the touch, then the stick moves.
    backend.sendPointer(PointerPhase::Down, stick, engine::kFirstTouchPointer);
    backend.sendPointer(PointerPhase::Move, {stick.x + 60, stick.y}, engine::kFirstTouchPointer);
    frame();
    backend.sendPointer(PointerPhase::Up, {stick.x + 60, stick.y}, engine::kFirstTouchPointer);
    frame();
    recorder.finish();

    std::vector<std::string> lines = inputs(recorder);
    ASSERT_EQ(lines.size(), 20u) << recorder.text();
    // The stick's words are the value's own or a float beside it; the exact
    // read-back is the next test's.
    EXPECT_EQ(lines[15].rfind("stick 0.", 0), 0u) << lines[15];
    lines[15] = "stick X Y";
    EXPECT_EQ(lines, (std::vector<std::string>{"keys w", "frames 1", "keys w space", "keys space",
                                               "press Rec/Canvas/Go", "frames 2", "hold Rec/Canvas/Go", "frames 1",
                                               "cancel Rec/Canvas/Go", "hold Rec/Canvas/Go", "frames 1",
                                               "release Rec/Canvas/Go", "slider Rec/Canvas/Volume 0.5", "frames 1",
                                               "touch", "stick X Y", "frames 1", "stick 0 0", "frames 1",
                                               "# end of the session"}))
        << recorder.text();
    EXPECT_EQ(recorder.frames(), 8u);
    host->setRecorder(nullptr);
}

TEST_F(RecorderTest, StickWordsReadBackTheValueThePlayedStickRead) {
    auto& stick = *find("Rec/Canvas/Stick").get<engine::ThumbStick>();
    auto* layout = find("Rec/Canvas/Stick").get<engine::RectLayout>();
    rt->input().noteTouch();
    const engine::UiPlacement at = layout->screenPlacement({1280, 720});
    const Vec2 centre = at.rect.center();
    for (float deadZone : {0.15f, 0.0f, 0.4f}) {
        stick.deadZone = deadZone;
        std::srand(7);
        for (int i = 0; i < 2000; ++i) {
            // Anywhere around the stick, rims and dead zone included.
            Vec2 p{centre.x + static_cast<float>(std::rand() % 4001 - 2000) / 10.0f,
                   centre.y + static_cast<float>(std::rand() % 4001 - 2000) / 10.0f};
            stick.pointerDown(engine::kFirstTouchPointer, p, at);
            const Vec2 played = stick.value();
            stick.release();
            std::istringstream words(Recorder::stickWords(played));
            double x = 9, y = 9;
            words >> x >> y;
            ASSERT_LE(std::abs(x), 1.0);
            ASSERT_LE(std::abs(y), 1.0);
            stick.holdAt({static_cast<float>(x), static_cast<float>(y)});
            const Vec2 replayed = stick.value();
            stick.release();
            ASSERT_EQ(replayed.x, played.x) << "dead zone " << deadZone << " at " << p.x << "," << p.y;
            ASSERT_EQ(replayed.y, played.y) << Recorder::stickWords(played) << " " << std::hexfloat << played.x << " " << played.y << " " << replayed.x << " " << replayed.y << std::defaultfloat << " dead zone " << deadZone << " at " << p.x << "," << p.y;
        }
    }
}

// The device's reduced-motion setting: in the header when it asks for reduced
// motion, and written before the first frame that ran with each change.
TEST_F(RecorderTest, TheDevicesMotionSettingIsWrittenAsItChanges) {
    auto& motion = rt->system<engine::MotionComfort>();
    motion.setDeviceReduced(true);
    Recorder recorder(*rt);
    recorder.begin(*services, 3, {});
    host->setRecorder(&recorder);
    EXPECT_NE(recorder.text().find("motion reduce\nboot\n"), std::string::npos) << recorder.text();
    frame();
    frame();
    motion.setDeviceReduced(false);
    frame();
    motion.setDeviceReduced(false);  // no change: nothing written
    frame();
    recorder.finish();
    EXPECT_EQ(inputs(recorder), (std::vector<std::string>{"frames 2", "motion no-preference", "frames 2",
                                                          "# end of the session"}))
        << recorder.text();
    host->setRecorder(nullptr);
}
