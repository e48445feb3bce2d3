// Pointer routing: turns pointer presses, moves and releases in screen pixels
// into button presses, clicks, slider drags and on-screen stick moves. Platform backends call the
// route functions between frames, as events arrive; the widgets' scene events
// run at once, inside the call.
//
// A press goes to the topmost widget under the pointer that takes it: an
// interactable button or slider, active in the hierarchy, below an active
// UiRoot, and not under an ad unit (engine/ui/safe_area.h): a press on an ad
// reaches nothing of the game. Widgets that do not take the pointer let it
// through to what lies beneath, unless their layout blocks the pointer. The
// widget pressed keeps the pointer until it comes up: a button released over
// itself clicks, one released anywhere else is released without a click; a
// slider follows every move, and so does a stick. Each pointer (finger) is routed on its own, and a
// widget held by one finger is that finger's until it lifts: a thumb on the
// stick and another on the Search or run button both work, and a second finger
// landing on a held widget takes nothing from the first. Pointer ids are those
// of engine/input.h; the first press of a touch pointer tells the game that it
// runs on a touch screen, before the press is routed, so a stick that waits for
// touch takes that very finger.
#pragma once

#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/slider.h"
#include "engine/ui/thumb_stick.h"

namespace engine {

struct PointerHit {
    Object* object = nullptr;   // the widget that stopped the pointer
    Button* button = nullptr;   // set when it is an interactable button
    Slider* slider = nullptr;   // set when it is an interactable slider
    ThumbStick* stick = nullptr;  // set when it is a stick that takes the pointer
    PixelRect rect;
    Vec2 scale{1, 1};           // pixels per layout unit at the widget
    explicit operator bool() const { return object != nullptr; }
};

class PointerRouter : public System {
public:
    explicit PointerRouter(Runtime& runtime) : runtime_(runtime) {}

    // The size of the screen in pixels; backends set it when the window changes.
    Vec2 screenSize() const { return screen_; }
    void setScreenSize(Vec2 size) { screen_ = size; }

    // The topmost widget at p that stops the pointer; empty where none does
    // and on an ad unit.
    PointerHit hitTest(Vec2 p) const;

    void routePointerDown(Vec2 p, int pointer = 0);
    void routePointerMove(Vec2 p, int pointer = 0);
    void routePointerUp(Vec2 p, int pointer = 0);

    // The button this pointer holds down, if any.
    Button* heldButton(int pointer = 0) const;
    // The stick this pointer holds, if any.
    ThumbStick* heldStick(int pointer = 0) const;
    // Pointers now down on a widget.
    std::size_t capturedPointers() const { return captures_.size(); }

private:
    struct Capture {
        int pointer = 0;
        Ref<Button> button;
        Ref<Slider> slider;
        Ref<ThumbStick> stick;
    };
    Capture* capture(int pointer);
    void drag(Slider& slider, Vec2 p) const;
    void steer(ThumbStick& stick, int pointer, Vec2 p) const;

    Runtime& runtime_;
    Vec2 screen_{1920, 1080};
    std::vector<Capture> captures_;
};

}  // namespace engine
