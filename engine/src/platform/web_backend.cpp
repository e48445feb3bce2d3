// The browser's canvas: GLFW (emscripten's own) makes the WebGL2 context and
// reports the keys; the pointer comes from the page's mouse and touch events.
//
// The browser owns the loop. run() hands the frame to the page's animation
// frames and returns at once, so whatever the frame uses must outlive the call
// that started it; it runs until the game quits or the page goes away.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "platform/glfw_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iterator>
#include <vector>

#include "platform/window_backend.h"

namespace engine::platform {
namespace {

constexpr const char* kCanvas = "#canvas";

// Past twice the CSS size a phone's sharper screen costs fill time and shows
// little: software WebGL is fill-bound.
constexpr double kMaxPixelRatio = 2.0;

using glfw::lastError;
using glfw::mapKey;

// Tells the page the game stopped (quit, or an error), so it can say so
// instead of showing a frozen picture.
EM_JS(void, page_game_ended, (const char* why), {
    if (Module["onGameEnded"]) Module["onGameEnded"](why ? UTF8ToString(why) : "");
});

class WebBackend final : public WindowBackend {
public:
    ~WebBackend() override {
        emscripten_cancel_main_loop();
        if (window_) glfwDestroyWindow(window_);
        if (initialised_) glfwTerminate();
    }

    bool open(const WindowConfig& config, std::string& error) override {
        if (!glfw::startForEs3("the page's window system", error)) return false;
        initialised_ = true;
        // An opaque canvas without stencil: the page's compositor need not
        // blend it, and software WebGL is bound by every pixel it touches.
        glfwWindowHint(GLFW_ALPHA_BITS, 0);
        glfwWindowHint(GLFW_STENCIL_BITS, 0);
        window_ = glfwCreateWindow(config.width, config.height, config.title.c_str(), nullptr, nullptr);
        if (!window_) {
            error = "this browser offers no WebGL2: " + lastError();
            return false;
        }
        glfwMakeContextCurrent(window_);
        glfwSetWindowUserPointer(window_, this);
        glfwSetKeyCallback(window_, [](GLFWwindow* w, int key, int, int action, int) {
            auto* self = static_cast<WebBackend*>(glfwGetWindowUserPointer(w));
            Key k;
            if (action == GLFW_REPEAT || !mapKey(key, k) || !self->events_.key) return;
            self->events_.key(k, action == GLFW_PRESS);
        });
        // GLFW turns touches into presses at a stale position, and the page
        // follows every tap with emulated mouse events: the pointer is taken
        // from the page's own events instead, and a handled touch suppresses
        // the emulated mouse.
        emscripten_set_mousedown_callback(kCanvas, this, true, onMouse);
        emscripten_set_mouseup_callback(kCanvas, this, true, onMouse);
        emscripten_set_mousemove_callback(kCanvas, this, true, onMouse);
        emscripten_set_touchstart_callback(kCanvas, this, true, onTouch);
        emscripten_set_touchmove_callback(kCanvas, this, true, onTouch);
        emscripten_set_touchend_callback(kCanvas, this, true, onTouch);
        emscripten_set_touchcancel_callback(kCanvas, this, true, onTouch);
        fitCanvas();
        return true;
    }

    bool hasGraphics() const override { return window_ != nullptr; }
    void setEvents(WindowEvents events) override { events_ = std::move(events); }

    FramebufferSize framebufferSize() const override { return size_; }
    float pixelsPerCss() const override { return cssWidth_ > 0 ? static_cast<float>(size_.width / cssWidth_) : 1.0f; }
    void pollEvents() override {
        // The page delivers its events between frames by itself; what is left
        // is following the window's size, which has no event of its own here.
        fitCanvas();
    }
    // The browser shows the canvas when the animation frame returns.
    void present() override {}
    // Animation frames follow the display whatever the game asks: a page cannot
    // present faster, and waiting longer is the browser's business.
    void setSwapInterval(int) override {}
    bool closeRequested() const override { return closing_; }
    void requestClose() override { stop(""); }
    double seconds() const override { return emscripten_get_now() / 1000.0; }
    // A page must never block: the animation frames do the pacing.
    void sleepFor(double) override {}

    void run(const std::function<bool()>& frame) override {
        frame_ = frame;
        emscripten_set_main_loop_arg(tick, this, 0, false);
    }

private:
    static void tick(void* data) {
        auto* self = static_cast<WebBackend*>(data);
        if (self->closing_) return;
        try {
            if (!self->frame_()) self->stop("");
        } catch (const std::exception& e) {
            // As the desktop's play ends on an escaped error: one line, and no
            // more frames of a game in an unknown state.
            std::fprintf(stderr, "error: %s\n", e.what());
            self->stop(e.what());
        }
    }

    void stop(const char* why) {
        if (closing_) return;
        closing_ = true;
        emscripten_cancel_main_loop();
        page_game_ended(why);
    }

    // CSS pixels to canvas pixels, the units the game lays out in.
    Vec2 toCanvas(double cssX, double cssY) const {
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
        double sx = cssW > 0 ? size_.width / cssW : 1.0;
        double sy = cssH > 0 ? size_.height / cssH : 1.0;
        return {static_cast<float>(cssX * sx), static_cast<float>(cssY * sy)};
    }

    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* data) {
        auto* self = static_cast<WebBackend*>(data);
        if (!self->events_.pointer || e->button != 0) return false;
        PointerPhase phase = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? PointerPhase::Down
                             : type == EMSCRIPTEN_EVENT_MOUSEUP ? PointerPhase::Up
                                                                : PointerPhase::Move;
        self->events_.pointer(phase, self->toCanvas(e->targetX, e->targetY), 0);
        return true;
    }

    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* data) {
        auto* self = static_cast<WebBackend*>(data);
        if (!self->events_.pointer) return true;
        PointerPhase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? PointerPhase::Down
                             : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? PointerPhase::Move
                                                                  : PointerPhase::Up;
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            int finger = self->fingerOf(t.identifier, phase == PointerPhase::Down);
            if (finger < 0) continue;
            self->events_.pointer(phase, self->toCanvas(t.targetX, t.targetY), kFirstTouchPointer + finger);
            if (phase == PointerPhase::Up) self->fingers_[static_cast<std::size_t>(finger)] = kNoFinger;
        }
        return true;
    }

    // The browser's touch identifiers can be any number; the game's finger
    // numbers are small and reused once a finger lifts. -1 for a touch that
    // is not known (its press went elsewhere) and is not starting.
    int fingerOf(long identifier, bool starting) {
        for (std::size_t i = 0; i < fingers_.size(); ++i)
            if (fingers_[i] == identifier) return static_cast<int>(i);
        if (!starting) return -1;
        for (std::size_t i = 0; i < fingers_.size(); ++i)
            if (fingers_[i] == kNoFinger) {
                fingers_[i] = identifier;
                return static_cast<int>(i);
            }
        fingers_.push_back(identifier);
        return static_cast<int>(fingers_.size() - 1);
    }

    // The page sizes the canvas's box; its pixels follow that box times the
    // screen's density, so the picture is sharp and the layout sees the real
    // size after a resize or a turned phone. A device too slow for that draws
    // its 3D picture at a lower resolution inside the canvas (the renderer's
    // frame-rate hold, the same on every platform); the widgets stay sharp.
    void fitCanvas() {
        double cssW = 0, cssH = 0;
        if (emscripten_get_element_css_size(kCanvas, &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS) return;
        double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
        int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
        int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
        cssWidth_ = cssW;
        if (w == size_.width && h == size_.height) return;
        // Setting the size makes the drawing buffer anew, even at the same
        // size; the page may have sized the canvas already (web/shell.js).
        int haveW = 0, haveH = 0;
        if (emscripten_get_canvas_element_size(kCanvas, &haveW, &haveH) != EMSCRIPTEN_RESULT_SUCCESS || haveW != w ||
            haveH != h)
            emscripten_set_canvas_element_size(kCanvas, w, h);
        size_ = {w, h};
        if (events_.resized) events_.resized(w, h);
    }

    GLFWwindow* window_ = nullptr;
    bool initialised_ = false;
    bool closing_ = false;
    FramebufferSize size_;
    double cssWidth_ = 0;
    WindowEvents events_;
    std::function<bool()> frame_;
    static constexpr long kNoFinger = -1;
    std::vector<long> fingers_;  // browser touch identifier by finger number
};

}  // namespace

std::unique_ptr<WindowBackend> makeWebBackend() { return std::make_unique<WebBackend>(); }

}  // namespace engine::platform
