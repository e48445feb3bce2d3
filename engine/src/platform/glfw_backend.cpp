// The desktop window: GLFW with an OpenGL ES 3.0 context (Mesa answers on
// machines without a GPU).
#include "platform/glfw_common.h"

#include <chrono>
#include <thread>

#include "platform/window_backend.h"

namespace engine::platform {
namespace {

using glfw::lastError;
using glfw::mapKey;

// Owns one window and its context and passes GLFW's callbacks on to the handlers in events_.
// open() has to succeed before present() or cursor() is used, since those do not check for a
// window.
class GlfwBackend final : public WindowBackend {
public:
    ~GlfwBackend() override {
        // The window goes before GLFW is shut down. Either step is skipped if open() never got
        // that far.
        if (window_) glfwDestroyWindow(window_);
        if (initialised_) glfwTerminate();
    }

    bool open(const WindowConfig& config, std::string& error) override {
        if (!glfw::startForEs3("the window system", error)) return false;
        // Set before the window is tried, so the destructor still terminates GLFW when creation
        // fails.
        initialised_ = true;
        glfwWindowHint(GLFW_RESIZABLE, config.resizable ? GLFW_TRUE : GLFW_FALSE);
        window_ = glfwCreateWindow(config.width, config.height, config.title.c_str(), nullptr, nullptr);
        if (!window_) {
            // Some X servers offer ES contexts only through EGL.
            glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
            // Hints persist between calls, so the second try differs from the first only in the
            // context API.
            window_ = glfwCreateWindow(config.width, config.height, config.title.c_str(), nullptr, nullptr);
        }
        if (!window_) {
            error = "cannot open a window with OpenGL ES 3.0: " + lastError();
            return false;
        }
        // GL functions are looked up and the swap interval set against the current context, so
        // this must come before either.
        glfwMakeContextCurrent(window_);
        // The callbacks are plain C functions and cannot capture, so they find the backend through
        // this pointer. The object must therefore stay at its address while the window lives.
        glfwSetWindowUserPointer(window_, this);
        glfwSetKeyCallback(window_, [](GLFWwindow* w, int key, int, int action, int) {
            auto* self = static_cast<GlfwBackend*>(glfwGetWindowUserPointer(w));
            Key k;
            // Auto-repeat is dropped, so a held key reports one press and one release. Keys
            // without a mapping are ignored.
            if (action == GLFW_REPEAT || !mapKey(key, k) || !self->events_.key) return;
            self->events_.key(k, action == GLFW_PRESS);
        });
        glfwSetMouseButtonCallback(window_, [](GLFWwindow* w, int button, int action, int) {
            auto* self = static_cast<GlfwBackend*>(glfwGetWindowUserPointer(w));
            if (button != GLFW_MOUSE_BUTTON_LEFT || !self->events_.pointer) return;
            self->events_.pointer(action == GLFW_PRESS ? PointerPhase::Down : PointerPhase::Up, self->cursor(),
                                  kMousePointer);
        });
        // The position passed in is in window coordinates, so it is ignored and cursor() supplies
        // framebuffer pixels.
        glfwSetCursorPosCallback(window_, [](GLFWwindow* w, double, double) {
            auto* self = static_cast<GlfwBackend*>(glfwGetWindowUserPointer(w));
            if (self->events_.pointer) self->events_.pointer(PointerPhase::Move, self->cursor(), kMousePointer);
        });
        glfwSetFramebufferSizeCallback(window_, [](GLFWwindow* w, int width, int height) {
            auto* self = static_cast<GlfwBackend*>(glfwGetWindowUserPointer(w));
            if (self->events_.resized) self->events_.resized(width, height);
        });
        return true;
    }

    bool hasGraphics() const override { return window_ != nullptr; }
    // The GL functions come from this context's driver.
    GlLookup glLookup() const override { return glfwGetProcAddress; }
    void setEvents(WindowEvents events) override { events_ = std::move(events); }

    FramebufferSize framebufferSize() const override {
        FramebufferSize s;
        // Without a window the size keeps its default values.
        if (window_) glfwGetFramebufferSize(window_, &s.width, &s.height);
        return s;
    }
    void pollEvents() override { glfwPollEvents(); }
    void present() override { glfwSwapBuffers(window_); }
    void setSwapInterval(int frames) override { glfwSwapInterval(frames); }
    // No window counts as a request to close, so run() ends at once if open() failed.
    bool closeRequested() const override { return !window_ || glfwWindowShouldClose(window_); }
    void requestClose() override {
        if (window_) glfwSetWindowShouldClose(window_, GLFW_TRUE);
    }
    double seconds() const override { return glfwGetTime(); }
    void sleepFor(double s) override {
        if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
    }
    void run(const std::function<bool()>& frame) override {
        // The close request is checked before each frame, so no frame runs after it; a frame that
        // returns false also ends the loop.
        while (!closeRequested() && frame()) {
        }
    }

private:
    // The cursor in framebuffer pixels: on a high-density screen the window's
    // coordinates and its pixels differ.
    Vec2 cursor() const {
        double x = 0, y = 0;
        int ww = 0, wh = 0, fw = 0, fh = 0;
        glfwGetCursorPos(window_, &x, &y);
        glfwGetWindowSize(window_, &ww, &wh);
        glfwGetFramebufferSize(window_, &fw, &fh);
        // A window 800 wide with a framebuffer of 1600 gives 2, so x = 100 becomes 200. A window
        // of zero width falls back to 1 rather than dividing by zero.
        float sx = ww > 0 ? static_cast<float>(fw) / static_cast<float>(ww) : 1.0f;
        float sy = wh > 0 ? static_cast<float>(fh) / static_cast<float>(wh) : 1.0f;
        return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
    }

    GLFWwindow* window_ = nullptr;
    bool initialised_ = false;
    // Handlers may be unset, so each callback tests its own before calling it.
    WindowEvents events_;
};

}  // namespace

std::unique_ptr<WindowBackend> makeDesktopBackend() { return std::make_unique<GlfwBackend>(); }

}  // namespace engine::platform
