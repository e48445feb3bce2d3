// An orbit camera: while enabled it circles a target object at a fixed distance
// and height, turning `speed` degrees a second of game time about the vertical
// axis, and looks at the target. It moves after the frame's tweens and path
// movers, so it keeps its distance from a target that moves.
//
// Enabling it never makes the camera jump round the target: the orbit continues
// from the camera's bearing at that moment (straight above or below the target
// it starts on the target's +z side). The distance and height take hold at once.
//
// A missing target, or a distance that is negative or not finite, is logged once
// per enabling as an error naming the camera, which then stays where it is.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"

namespace engine {

class Object;

class OrbitCamera : public Behaviour {
    ENGINE_COMPONENT(OrbitCamera)
public:
    OrbitCamera() = default;

    // ---- scene-configured
    Ref<Object> target;
    float distance = 6;  // horizontal, from the target
    float height = 2;    // above the target
    float speed = 30;    // degrees per second; negative turns the other way

    // Degrees about +y, 0 on the target's +z side.
    float bearing() const { return bearing_; }

    // The motion system's frame step.
    void advance(float dt);

    void onEnable() override;
    void onDisable() override;

private:
    void toggle(bool on) { setEnabled(on); }

    float bearing_ = 0;
    bool needBearing_ = true;
    bool reported_ = false;
};

}  // namespace engine
