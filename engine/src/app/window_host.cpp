#include "app/window_host.h"

#include <algorithm>

#include "driver/recorder.h"
#include "engine/runtime.h"
#include "engine/services/device.h"
#include "engine/ui/pointer_router.h"
#include "engine/ui/safe_area.h"
#include "engine/services/test_ad_network.h"
#include "render/gl/ad_overlay.h"
#include "render/gl/gl_api.h"
#include "render/gl/renderer.h"

namespace engine::app {

using platform::FramebufferSize;
using platform::PointerPhase;
using platform::WindowBackend;
using platform::WindowEvents;

WindowHost::WindowHost(WindowBackend& backend, Runtime& runtime, const std::filesystem::path& fontFile,
                       const Device* device, TestAdNetwork* ads, bool inPieces)
    : backend_(backend), runtime_(runtime), device_(device), ads_(ads), alive_(std::make_shared<bool>(true)) {
    runtime_.setShown(true);
    if (backend_.hasGraphics()) {
        // The renderer's GL functions come from the backend's context driver.
        std::string error;
        if (!gfx::gl::load(backend_.glLookup(), error)) throw gfx::GfxError(error);
        renderer_ = inPieces ? std::make_unique<gfx::Renderer>(fontFile, gfx::Renderer::InPieces{})
                             : std::make_unique<gfx::Renderer>(fontFile);
        if (ads_)
            renderer_->setOverlay([ads, this](Vec2 screen, const gfx::FontAtlas* font, std::vector<gfx::UiVertex>& out) {
                float ratio = runtime_.system<SafeArea>().pixelsPerCss();
                gfx::buildAdOverlay(*ads, placeAdUnits(runtime_, screen), screen, ratio, font, out);
            });
    }

    auto& router = runtime_.system<PointerRouter>();
    FramebufferSize size = backend_.framebufferSize();
    router.setScreenSize({static_cast<float>(size.width), static_cast<float>(size.height)});
    runtime_.system<SafeArea>().setPixelsPerCss(backend_.pixelsPerCss());
    WindowEvents events;
    events.key = [this](Key key, bool down) {
        if (recorder_ && !recorder_->key(key, down)) return;
        if (down) runtime_.input().pressKey(key);
        else runtime_.input().releaseKey(key);
    };
    events.pointer = [this](PointerPhase phase, Vec2 p, int pointer) {
        if (adTakesPointer(phase, p)) return;
        runtime_.input().setPointer(p);
        auto route = [this, phase, p, pointer] {
            auto& r = runtime_.system<PointerRouter>();
            switch (phase) {
                case PointerPhase::Down: r.routePointerDown(p, pointer); break;
                case PointerPhase::Move: r.routePointerMove(p, pointer); break;
                case PointerPhase::Up: r.routePointerUp(p, pointer); break;
            }
        };
        if (recorder_) recorder_->pointer(phase, p, pointer, route);
        else route();
    };
    events.resized = [this](int width, int height) {
        runtime_.system<PointerRouter>().setScreenSize({static_cast<float>(width), static_cast<float>(height)});
    };
    backend_.setEvents(std::move(events));

    std::weak_ptr<bool> alive = alive_;
    runtime_.addRenderStep([this, alive] {
        if (alive.expired()) return;
        render();
        drawn_ = true;
    });
    lastTime_ = backend_.seconds();
}

WindowHost::~WindowHost() {
    // The runtime is left shown: in a scripted window run it is gone already.
    backend_.setEvents({});
    alive_.reset();
}

bool WindowHost::adTakesPointer(PointerPhase phase, Vec2 p) {
    if (!ads_) return false;
    auto showing = ads_->showingAd();
    if (!showing) return false;
    FramebufferSize size = backend_.framebufferSize();
    Vec2 screen{static_cast<float>(size.width), static_cast<float>(size.height)};
    PixelRect close = adCloseButtonRect(screen, runtime_.system<SafeArea>().pixelsPerCss());
    if (phase == PointerPhase::Down && close.contains(p)) {
        // Closing early forfeits a reward; watched through, it pays.
        bool watched = showing->elapsedSeconds >= showing->watchSeconds;
        if (watched) ads_->finishShowingAd();
        else ads_->closeShowingAd();
        if (recorder_) recorder_->adEnded(watched);
    }
    // The game lies behind the ad: nothing reaches it meanwhile.
    return true;
}

bool WindowHost::setUpNext() { return !renderer_ || renderer_->setUpNext(); }

const gfx::FrameStats* WindowHost::stats() const { return renderer_ ? &renderer_->stats() : nullptr; }

void WindowHost::render() {
    if (!renderer_) return;
    FramebufferSize size = backend_.framebufferSize();
    renderer_->draw(runtime_, size.width, size.height);
}

void WindowHost::runFrame(double dt) {
    backend_.pollEvents();
    // A page zoomed, moved to another screen or drawing fewer pixels for speed
    // changes its density.
    runtime_.system<SafeArea>().setPixelsPerCss(backend_.pixelsPerCss());
    drawn_ = false;
    runtime_.frame(dt);
    if (recorder_) recorder_->frameRan();
    // Behind a full-screen ad the runtime skips its frame, render step included;
    // the window still needs a picture.
    if (!drawn_) render();
    backend_.present();
    ++framesShown_;
}

void WindowHost::pace() {
    int vsync = device_ ? device_->vSyncCount() : 1;
    if (vsync != swapInterval_) {
        swapInterval_ = vsync;
        backend_.setSwapInterval(vsync);
    }
}

bool WindowHost::playFrame() {
    pace();
    double now = backend_.seconds();
    double dt = std::clamp(now - lastTime_, 0.0, kMaxFrameTime);
    lastTime_ = now;
    runFrame(dt);
    // Without vertical sync a target frame rate, if the game set one, holds the pace.
    if (swapInterval_ == 0 && device_ && device_->targetFrameRate() > 0) {
        double due = now + 1.0 / device_->targetFrameRate();
        double left = due - backend_.seconds();
        if (left > 0) backend_.sleepFor(left);
    }
    if (runtime_.quitRequested()) backend_.requestClose();
    return !runtime_.quitRequested();
}

void WindowHost::play() {
    beginPlay();
    backend_.run([this] { return playFrame(); });
}

void WindowHost::beginPlay() {
    lastTime_ = backend_.seconds();
    // Played frames keep the frame rate, lowering the resolution if they must.
    if (renderer_) renderer_->setHoldFrameRate(true);
}

void WindowHost::playFixed(double step, std::function<bool()> goOn) {
    nextStepDue_ = -1;
    backend_.run([this, step, goOn = std::move(goOn)] {
        if (goOn && !goOn()) {
            backend_.requestClose();
            return false;
        }
        return playFixedFrame(step);
    });
}

bool WindowHost::playFixedFrame(double step) {
    pace();
    double now = backend_.seconds();
    if (nextStepDue_ < 0) nextStepDue_ = now;
    if (now < nextStepDue_ - step * 0.5) {
        // Ahead of the game's clock: the desktop waits for it; a page cannot
        // wait, and skips this display frame instead.
        backend_.sleepFor(nextStepDue_ - now);
        now = backend_.seconds();
        if (now < nextStepDue_ - step * 0.5) return true;
    }
    // Behind by more than a frame's worth (a stall, a slow machine): the game
    // goes on from now rather than rushing to catch up.
    nextStepDue_ = std::max(nextStepDue_, now - kMaxFrameTime) + step;
    runFrame(step);
    if (runtime_.quitRequested()) backend_.requestClose();
    return !runtime_.quitRequested();
}

void WindowHost::stepFrame(double step) {
    // Scripts run as fast as the machine allows: no waiting for the display.
    if (swapInterval_ != 0) {
        swapInterval_ = 0;
        backend_.setSwapInterval(0);
    }
    runFrame(step);
}

void WindowHost::screenshot(const std::filesystem::path& file) {
    if (!renderer_) throw gfx::GfxError("this window draws nothing, so there is no picture to take");
    FramebufferSize size = backend_.framebufferSize();
    // The last frame was presented and its buffer is gone: draw it again unshown.
    render();
    gfx::writePng(file, size.width, size.height, renderer_->readPixels(size.width, size.height));
}

}  // namespace engine::app
