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
#include <cstdlib>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "engine/log.h"
#include "platform/window_backend.h"
#include "render/gl/canvas_density.h"

namespace engine::platform {
namespace {

constexpr const char* kCanvas = "#canvas";

using glfw::lastError;
using glfw::mapKey;

// Tells the page the game stopped (quit, or an error), so it can say so
// instead of showing a frozen picture.
EM_JS(void, page_game_ended, (const char* why), {
    if (Module["onGameEnded"]) Module["onGameEnded"](why ? UTF8ToString(why) : "");
});

// The WebGL2 renderer's name: the one web/shell.js's early worker found (its
// throwaway context), else the canvas's own context's; empty when the browser
// does not say. Written into buffer as UTF-8.
EM_JS(void, page_gl_renderer, (char* buffer, int size), {
    var name = Module["glRendererName"] || "";
    if (!name && typeof GLctx !== "undefined" && GLctx) {
        try {
            var info = GLctx.getExtension("WEBGL_debug_renderer_info");
            name = GLctx.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : GLctx.RENDERER) || "";
        } catch (e) {
        }
    }
    stringToUTF8(String(name), buffer, size);
});

std::string glRendererName() {
    char name[256] = {};
    page_gl_renderer(name, static_cast<int>(sizeof name));
    return name;
}

class WebBackend final : public WindowBackend {
public:
    ~WebBackend() override {
        emscripten_cancel_main_loop();
        if (window_) glfwDestroyWindow(window_);
        if (initialised_) glfwTerminate();
        if (context_ > 0) emscripten_webgl_destroy_context(context_);
    }

    bool open(const WindowConfig& config, std::string& error) override {
        if (!glfw::startForEs3("the page's window system", error)) return false;
        initialised_ = true;
        // The density is settled before the context exists, so its drawing
        // buffer is made once, at the size it keeps.
        const char* full = std::getenv("PEEKABOO_FULL_DENSITY");
        fullDensity_ = full && *full && std::string(full) != "0";
        std::string renderer = glRendererName();
        software_ = gfx::isSoftwareRenderer(renderer);
        FramebufferSize want = canvasSize();
        if (want.width <= 0) want = {config.width, config.height};
        // The context is made here rather than by GLFW, which would also turn
        // on every extension the browser offers, a round trip to the GPU
        // process each (about thirty, the larger part of this step's time);
        // the renderer needs none of them. An opaque canvas without stencil
        // and multisampling: the page's compositor need not blend it, and
        // software WebGL is bound by every pixel it touches. GLFW's window
        // then takes this context as the canvas's.
        emscripten_set_canvas_element_size(kCanvas, want.width, want.height);
        EmscriptenWebGLContextAttributes attributes;
        emscripten_webgl_init_context_attributes(&attributes);
        attributes.alpha = false;
        attributes.depth = true;
        attributes.stencil = false;
        attributes.antialias = false;
        attributes.majorVersion = 2;
        attributes.minorVersion = 0;
        attributes.enableExtensionsByDefault = false;
        context_ = emscripten_webgl_create_context(kCanvas, &attributes);
        if (context_ <= 0 || emscripten_webgl_make_context_current(context_) != EMSCRIPTEN_RESULT_SUCCESS) {
            error = "this browser offers no WebGL2";
            return false;
        }
        window_ = glfwCreateWindow(want.width, want.height, config.title.c_str(), nullptr, nullptr);
        if (!window_) {
            error = "this browser offers no WebGL2: " + lastError();
            return false;
        }
        if (renderer.empty()) {
            // The early worker had not answered: the context says.
            renderer = glRendererName();
            software_ = gfx::isSoftwareRenderer(renderer);
        }
        if (software_) {
            double screen = emscripten_get_device_pixel_ratio();
            const std::string said = "WebGL runs on a software renderer (" + renderer + ")";
            if (fullDensity_)
                log::line(said + "; the canvas keeps the screen's density (density=full)");
            else if (screen > 1.0)
                log::line(said + ": the canvas is drawn at CSS pixels, not at the screen's " +
                          std::to_string(std::lround(screen * 100)) + "% density");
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

    // The canvas's pixels for its CSS box now; 0x0 when the page has no such box.
    FramebufferSize canvasSize() {
        double cssW = 0, cssH = 0;
        if (emscripten_get_element_css_size(kCanvas, &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS) return {0, 0};
        cssWidth_ = cssW;
        double ratio = gfx::canvasDensity(emscripten_get_device_pixel_ratio(), software_, fullDensity_);
        return {std::max(1, static_cast<int>(std::lround(cssW * ratio))),
                std::max(1, static_cast<int>(std::lround(cssH * ratio)))};
    }

    // The page sizes the canvas's box; its pixels follow that box times the
    // screen's density (gfx::canvasDensity), so the picture is sharp and the
    // layout sees the real size after a resize or a turned phone. A device too
    // slow for that draws its 3D picture at a lower resolution inside the
    // canvas (the renderer's frame-rate hold, the same on every platform); the
    // widgets stay sharp.
    void fitCanvas() {
        FramebufferSize want = canvasSize();
        if (want.width <= 0) return;
        int w = want.width, h = want.height;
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
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    bool software_ = false;     // WebGL on a software rasteriser: CSS pixels
    bool fullDensity_ = false;  // the screen's density all the same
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
