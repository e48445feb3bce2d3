// The window a game runs in, behind one small interface: desktop GLFW, the
// browser's canvas, a null backend for tests. A backend owns the window, its GL
// context and its events; it makes no GL calls of its own and knows nothing of
// the renderer (render/gl/) or the app that composes them (app/). The frame is
// driven by a callback, so a desktop loop and a browser's animation frames run
// the same code.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/input.h"
#include "engine/math.h"

namespace engine::platform {

struct WindowConfig {
    std::string title = "Peekaboo House";
    int width = 1280;
    int height = 720;
    bool resizable = true;
};

enum class PointerPhase { Down, Move, Up };

// What a backend reports, between frames, as its events arrive. Positions are
// framebuffer pixels from the top-left corner, the units the UI is laid out in.
//
// Pointer ids tell the mouse from fingers (engine/input.h): the mouse is
// kMousePointer (0) and reports Move without a press too; every finger is
// kFirstTouchPointer + n, one id from its Down to its Up (or to a cancelled
// touch, reported as Up). Backends that see both a touch and the mouse events a
// system emulates from it report the touch only, or a tap would count twice.
struct WindowEvents {
    std::function<void(Key key, bool down)> key;
    std::function<void(PointerPhase phase, Vec2 position, int pointer)> pointer;
    std::function<void(int width, int height)> resized;  // framebuffer pixels
};

struct FramebufferSize {
    int width = 0, height = 0;
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    // Opens the window; false, with the reason in error, when that fails.
    virtual bool open(const WindowConfig& config, std::string& error) = 0;
    // True when an OpenGL ES 3.0 context is current on this thread.
    virtual bool hasGraphics() const = 0;
    // How the current context's GL functions are found by name, for the
    // renderer to load them; nullptr where they are linked directly (the
    // browser's WebGL) or there is no context.
    using GlProc = void (*)();
    using GlLookup = GlProc (*)(const char* name);
    virtual GlLookup glLookup() const { return nullptr; }
    virtual void setEvents(WindowEvents events) = 0;

    virtual FramebufferSize framebufferSize() const = 0;
    // Framebuffer pixels per CSS pixel, the unit ad units are sized in: 1 on
    // the desktop, the page's device pixel ratio (times its render scale) in a
    // browser.
    virtual float pixelsPerCss() const { return 1; }
    virtual void pollEvents() = 0;
    virtual void present() = 0;
    // Frames the display waits between presents: 0 presents at once.
    virtual void setSwapInterval(int frames) = 0;
    virtual bool closeRequested() const = 0;
    virtual void requestClose() = 0;
    // A monotonic clock in seconds.
    virtual double seconds() const = 0;
    virtual void sleepFor(double seconds) = 0;

    // Calls frame once per display frame until it returns false or the window
    // is asked to close.
    virtual void run(const std::function<bool()>& frame) = 0;
};

// The desktop window (GLFW); open() says why when it cannot be had.
std::unique_ptr<WindowBackend> makeDesktopBackend();
// The page's canvas, in the browser build only (platform/web_backend.cpp).
std::unique_ptr<WindowBackend> makeWebBackend();

}  // namespace engine::platform
