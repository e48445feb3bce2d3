// The window host on the null backend: window events reach the game between
// frames, frames run at the real (clamped) time, the pace follows the device,
// and the game quitting closes the window.
#include <gtest/gtest.h>

#include "services/platform_services.h"
#include "engine/ui/pointer_router.h"
#include "render/gl/ad_overlay.h"
#include "render/gl/renderer.h"
#include "platform/null_backend.h"
#include "app/window_host.h"
#include "support/test_runtime.h"

using engine::Key;
using engine::platform::NullBackend;
using engine::platform::PointerPhase;
using engine::app::WindowHost;

namespace {

// Runs a WindowHost over a null backend whose clock, input and size the tests set by hand. The
// constructor opens the backend, writes a one-button scene, builds the host and then loads the
// scene. Tests send events or change the clock, device or ads, run frames through stepFrame,
// playFrame or play where they need them, and then read the runtime's state or the backend's
// counters.
class WindowHostTest : public test::RuntimeTest {
protected:
    WindowHostTest() {
        std::string error;
        backend.open({}, error);
        // A button filling the left half of a 1280 x 720 window, which hides
        // the Flag object when clicked.
        writeFile("Win.scene", R"({ "scene": "Win", "objects": [
            { "name": "Flag" },
            { "name": "Canvas", "components": [ { "class": "UiRoot", "referenceResolution": [1280, 720] } ],
              "children": [ { "name": "Left", "components": [
                { "class": "RectLayout", "anchorMin": [0, 0], "anchorMax": [0.5, 1], "size": [0, 0] },
                { "class": "Button", "onClick": [ { "on": "/Flag", "call": "Object.SetActive", "arg": false } ] } ] } ] } ] })");
        // The host gets the same device and ads objects that the tests later change through
        // services, so those changes reach it.
        host = std::make_unique<WindowHost>(backend, *rt, "no-font.ttf", &services->device, &services->ads);
        load("Win");
    }

    NullBackend backend;
    // Declared after backend and so destroyed before it, since the host works through that
    // backend.
    std::unique_ptr<WindowHost> host;
};

}  // namespace

TEST_F(WindowHostTest, KeysReachTheNextFrame) {
    // What the game sees of W during each frame: down, held, up.
    std::vector<std::string> seen;
    // The step runs once a frame and adds one string, so seen has one entry for each stepFrame
    // call.
    rt->addFrameStep([&] {
        const engine::Input& in = rt->input();
        seen.push_back(std::string(in.keyDown(Key::W) ? "d" : "") + (in.keyHeld(Key::W) ? "h" : "") + (in.keyUp(Key::W) ? "u" : ""));
    });
    backend.sendKey(Key::W, true);
    host->stepFrame(1.0 / 60);
    host->stepFrame(1.0 / 60);
    backend.sendKey(Key::W, false);
    host->stepFrame(1.0 / 60);
    host->stepFrame(1.0 / 60);
    // The press frame counts as both down and held, the release frame as up but no longer held,
    // and each edge lasts a single frame.
    EXPECT_EQ(seen, (std::vector<std::string>{"dh", "h", "u", ""}));
}

// No frame is stepped here, so clicks and the resize must take effect as soon as the backend sends
// them. The same x of 1000 misses the button while its edge is at 640 and hits it once the edge is
// at 1280.
TEST_F(WindowHostTest, PointerClicksButtonsWhereTheyAreDrawnAfterAResize) {
    // Right half: nothing there.
    backend.sendPointer(PointerPhase::Down, {1000, 300});
    backend.sendPointer(PointerPhase::Up, {1000, 300});
    EXPECT_TRUE(find("Win/Flag").activeSelf());

    // The window grows to 2560 wide: the button now spans up to x = 1280.
    backend.resize(2560, 1440);
    EXPECT_EQ(rt->system<engine::PointerRouter>().screenSize(), (engine::Vec2{2560, 1440}));
    backend.sendPointer(PointerPhase::Down, {1000, 300});
    // Moving between press and release keeps the click, as 1000 and 1100 both lie on the button.
    backend.sendPointer(PointerPhase::Move, {1100, 320});
    EXPECT_EQ(rt->input().pointer(), (engine::Vec2{1100, 320}));
    backend.sendPointer(PointerPhase::Up, {1100, 320});
    EXPECT_FALSE(find("Win/Flag").activeSelf());
}

TEST_F(WindowHostTest, PlayedFramesRunAtTheRealTimeClampedAfterAStall) {
    backend.clock += 0.025;
    host->playFrame();
    EXPECT_NEAR(rt->unscaledDeltaTime(), 0.025, 1e-6);
    // The frame would measure 5 seconds; the game must see no more than kMaxFrameTime.
    backend.clock += 5;  // a debugger stop
    host->playFrame();
    EXPECT_NEAR(rt->unscaledDeltaTime(), WindowHost::kMaxFrameTime, 1e-6);
    // Each played frame polls once and presents once, the clamped one included.
    EXPECT_EQ(backend.presents, 2);
    EXPECT_EQ(backend.polls, 2);
    EXPECT_EQ(host->framesShown(), 2u);
}

TEST_F(WindowHostTest, PaceFollowsTheDevice) {
    struct Case {
        int vSync, targetFps;
        int swapInterval;
        double sleep;  // a frame that took no time waits this long
    };
    // A vSync count above 0 sets the swap interval and leaves no sleep, even with a target of 30.
    // With vSync 0 the target alone sets the pace, 1/30 s a frame, and -1 means no wait at all.
    for (Case c : {Case{1, -1, 1, 0}, Case{2, 30, 2, 0}, Case{0, 30, 0, 1.0 / 30}, Case{0, -1, 0, 0}}) {
        // Folds both settings into one number for failure messages: vSync 2 with target 30 shows
        // as 230.
        SCOPED_TRACE(c.vSync * 100 + c.targetFps);
        services->device.setVSyncCount(c.vSync);
        services->device.setTargetFrameRate(c.targetFps);
        // Cleared for each case, so that an earlier case's sleep is not counted.
        backend.slept = 0;
        host->playFrame();
        EXPECT_EQ(backend.swapInterval, c.swapInterval);
        EXPECT_NEAR(backend.slept, c.sleep, 1e-9);
    }
    // Scripts never wait for the display.
    services->device.setVSyncCount(1);
    host->stepFrame(1.0 / 60);
    EXPECT_EQ(backend.swapInterval, 0);
}

TEST_F(WindowHostTest, QuittingClosesTheWindowAndEndsPlay) {
    int frames = 0;
    backend.frameSeconds = 1.0 / 60;
    // Quits from inside the third frame; play must finish that frame and start no fourth, so the
    // count stays at 3.
    rt->addFrameStep([&] {
        if (++frames == 3) rt->quit();
    });
    host->play();
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(backend.closeRequested());
}

TEST_F(WindowHostTest, ScreenshotsNeedSomethingThatDraws) {
    // The null backend has nothing to draw with, so the call throws, leaves no file behind, and
    // stats is null.
    EXPECT_THROW(host->screenshot(dir / "shot.png"), engine::gfx::GfxError);
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
    EXPECT_EQ(host->stats(), nullptr);
}

TEST_F(WindowHostTest, AFullScreenAdTakesThePointerAndItsCloseButtonEndsIt) {
    auto& ads = services->ads;
    std::vector<std::string> heard;
    ads.rewarded.rewardReceived.add([&](const engine::AdReward&, const engine::AdInfo&) { heard.push_back("reward"); });
    ads.rewarded.hidden.add([&](const engine::AdInfo&) { heard.push_back("hidden"); });
    ads.initialise();
    const engine::Vec2 close = engine::adCloseButtonRect({1280, 720}, 1).center();
    for (bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched through" : "closed early");
        // The listeners stay attached for both rounds, so the first round's entries must go before
        // the second.
        heard.clear();
        ads.loadRewarded("R");
        // Time has to pass between loading and showing for the ad to be ready.
        ads.advance(1);
        ads.showRewarded("R");
        ASSERT_TRUE(ads.fullScreenShowing());
        // The game's button lies behind the ad and hears nothing.
        backend.sendPointer(PointerPhase::Down, {100, 300});
        backend.sendPointer(PointerPhase::Up, {100, 300});
        EXPECT_TRUE(find("Win/Flag").activeSelf());
        if (watched) ads.advance(engine::TestAdNetwork::kWatchSeconds);
        backend.sendPointer(PointerPhase::Down, close);
        backend.sendPointer(PointerPhase::Up, close);
        EXPECT_FALSE(ads.fullScreenShowing());
        // Notifications are delivered before heard is compared. A watched ad must give the reward
        // first and hidden second; one closed early gives hidden alone.
        ads.deliverNotifications();
        const std::vector<std::string> want = watched ? std::vector<std::string>{"reward", "hidden"} : std::vector<std::string>{"hidden"};
        EXPECT_EQ(heard, want);
    }
}
