// An on-screen analog stick for touch screens: a base and a knob that follows
// the finger within a radius and springs back to the centre when the finger
// lifts. Its value is a direction with a strength, x to the right and y up,
// inside the unit circle (so within [-1, 1] on each axis).
//
// The stick's own rectangle (its RectLayout) is where a finger grabs it; the
// base is centred in it. `base` and `knob` are objects drawn for it, usually
// its children: the knob needs a RectLayout anchored at the stick's centre,
// whose offset the stick moves. With showOn "touch" the stick stays hidden, and
// lets the pointer through, until the first finger touches the screen, so a
// desktop player with a mouse never sees it; "always" shows it from the start.
// A scene file should start base and knob inactive when the stick waits for a
// touch, so they do not flash for a frame.
//
// A small dead zone around the centre reads as no input (a resting thumb does
// not creep); past it the strength grows from 0 so slow walking stays possible.
// A stick that is not active in the hierarchy reads zero and lets go of its
// finger.
#pragma once

#include "engine/class_info.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/ui/rect_layout.h"

namespace engine {

enum class StickVisibility {
    Touch,   // hidden until a finger first touches the screen
    Always,
};

// Written in scene files as "touch" or "always".
template <>
struct FieldCodec<StickVisibility> {
    static void read(const FieldSource& v, StickVisibility& out, LoadContext& ctx);
};

class ThumbStick : public Behaviour {
    ENGINE_COMPONENT(ThumbStick)
public:
    ThumbStick() = default;

    static constexpr int kNoPointer = -1;

    float radius = 110;      // reference units the knob travels from the centre
    float deadZone = 0.15f;  // fraction of the radius that reads as nothing
    bool interactable = true;
    StickVisibility showOn = StickVisibility::Touch;
    Ref<Object> base;
    Ref<Object> knob;

    // x right, y up, length at most 1; zero while released or not on screen.
    Vec2 value() const;
    bool held() const { return held_; }
    // The pointer holding the stick, kNoPointer when none (or held by a script).
    int heldBy() const { return pointer_; }
    bool shown() const;
    bool canReceive() const;

    // Pointer routing: a finger at p (screen pixels) on a stick placed at `at`.
    // Moves and releases of any pointer but the holder are ignored: a finger
    // that lost the stick (it was hidden and shown again) cannot steer it.
    void pointerDown(int pointer, Vec2 p, const UiPlacement& at);
    void pointerMove(int pointer, Vec2 p, const UiPlacement& at);
    void pointerUp(int pointer);

    // Scripts and tests: held so that value() reads exactly v (a v beyond the
    // circle is held at its rim), bit for bit, so that a recorded session's
    // stick replays as it was played; a zero v lets go.
    void holdAt(Vec2 v);
    void release();

    void onStart() override;
    void onFrame() override;
    void onDisable() override;

private:
    void setKnob(Vec2 raw);
    void showVisuals();

    Vec2 knob_{};  // the knob's place, within the unit circle, before the dead zone
    // What value() reads while a script holds the stick (holdAt): the knob's
    // place read back through the dead zone may round a step away from it.
    Vec2 scripted_{};
    bool scriptHeld_ = false;
    int pointer_ = kNoPointer;
    bool held_ = false;
};

}  // namespace engine
