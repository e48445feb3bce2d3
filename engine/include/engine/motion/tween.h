// Tweens: a value of an object (its uniform scale, its world position along a
// jump arc) driven from where it is now to a target over a number of seconds of
// game time. They step in the frame step of the motion system, after the
// behaviours' per-frame calls, and stand still at time scale 0.
//
//     engine::tween::scaleTo(button, 1.1f, 0.25f).loopsYoyo();
//     engine::tween::jumpTo(baby, winSpot.position(), 1.0f, 1, 2.0f);
//
// Timing: a tween counts its seconds from the frame after the call, so the value
// reaches the target exactly `seconds` of game time after it was asked for.
// Without loops it then holds the exact target and ends. With endless yoyo loops
// it runs to the target and back for ever, each leg taking `seconds`.
//
// Lifetime: a tween holds its object by a weak handle and ends silently once the
// object is destroyed, which is how tweens die with their scene. Several tweens on
// one object run side by side, in the order they were made; when two drive the
// same value, the later one's value is what shows. Tweens of an inactive object
// run on (a hidden pulse is still in step when it shows again).
//
// Reduced motion (engine/anim/motion_comfort.h): a tween takes a fraction of
// its seconds, and loopsYoyo() ends the tween with the object put back where it
// started, so nothing pulses for ever.
//
// Bad arguments (a non-finite target, a negative time, fewer than one jump) are
// logged as an error naming the object, and no tween is made: the returned handle
// is empty, and every call on an empty handle does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/math.h"

namespace engine {

class Object;
struct TweenRecord;

enum class Ease : std::uint8_t { Linear, InQuad, OutQuad, InOutQuad, InOutSine };

// t in 0..1 to eased 0..1; ends are exact (0 to 0, 1 to 1).
float applyEase(Ease ease, float t);

// A handle to one running tween. Copies name the same tween; a handle outlives its
// tween and then reads as not active.
class Tween {
public:
    Tween() = default;

    bool active() const;
    explicit operator bool() const { return active(); }

    // Endless back-and-forth between the start value and the target. A tween of
    // zero seconds cannot loop: an error is logged and it stays as it is.
    Tween& loopsYoyo();
    Tween& setEase(Ease ease);
    // Ends the tween now, leaving the value where it is.
    void stop();

private:
    friend class MotionSystem;
    Tween(std::uint64_t system, std::uint32_t index, std::uint32_t generation)
        : system_(system), index_(index), generation_(generation) {}
    TweenRecord* record() const;

    std::uint64_t system_ = 0;  // which runtime's motion system made it
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

namespace tween {

// The object's local scale, from what it is now to target on every axis, linear
// ease unless set otherwise.
Tween scaleTo(Object& object, float target, float seconds);

// The object's world position along `jumps` arcs, each rising `jumpPower` above the
// straight line, landing exactly on worldTarget at the end. Positions are not
// rounded (no snapping).
Tween jumpTo(Object& object, Vec3 worldTarget, float jumpPower, int jumps, float seconds);

// Stops every tween on the object; returns how many there were.
std::size_t stopAll(Object& object);

// Tweens running now in the current runtime.
std::size_t running();

}  // namespace tween
}  // namespace engine
