// Pointer routing: turns pointer presses, moves and releases in screen pixels
// into button presses, clicks and slider drags. Platform backends call the
// route functions between frames, as events arrive; the widgets' scene events
// run at once, inside the call.
//
// A press goes to the topmost widget under the pointer that takes it: an
// interactable button or slider, active in the hierarchy, below an active
// UiRoot. Widgets that do not take the pointer let it through to what lies
// beneath, unless their layout blocks the pointer. The widget pressed keeps
// the pointer until it comes up: a button released over itself clicks, one
// released anywhere else is released without a click; a slider follows every
// move. Each pointer (finger) is routed on its own, so a thumb can hold the run
// button while another drags.
#pragma once

#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/slider.h"

namespace engine {

struct PointerHit {
    Object* object = nullptr;   // the widget that stopped the pointer
    Button* button = nullptr;   // set when it is an interactable button
    Slider* slider = nullptr;   // set when it is an interactable slider
    PixelRect rect;
    explicit operator bool() const { return object != nullptr; }
};

class PointerRouter : public System {
public:
    explicit PointerRouter(Runtime& runtime) : runtime_(runtime) {}

    // The size of the screen in pixels; backends set it when the window changes.
    Vec2 screenSize() const { return screen_; }
    void setScreenSize(Vec2 size) { screen_ = size; }

    // The topmost widget at p that stops the pointer; empty where none does.
    PointerHit hitTest(Vec2 p) const;

    void routePointerDown(Vec2 p, int pointer = 0);
    void routePointerMove(Vec2 p, int pointer = 0);
    void routePointerUp(Vec2 p, int pointer = 0);

    // The button this pointer holds down, if any.
    Button* heldButton(int pointer = 0) const;

private:
    struct Capture {
        int pointer = 0;
        Ref<Button> button;
        Ref<Slider> slider;
    };
    Capture* capture(int pointer);
    void drag(Slider& slider, Vec2 p) const;

    Runtime& runtime_;
    Vec2 screen_{1920, 1080};
    std::vector<Capture> captures_;
};

}  // namespace engine
