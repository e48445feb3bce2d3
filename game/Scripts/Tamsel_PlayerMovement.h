// The player's walking: WASD or the arrow keys, or the on-screen stick, move
// the rig among the solids (walls and furniture stop its body, a circle of
// `radius`, which slides along them), the rig turns to where it walks, and the in-play camera follows
// behind. Keys walk at full speed; the stick walks as far as it is pushed.
// Both steer relative to the follow camera: forward is away from it. The
// Search key or button searches the hiding place nearby.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/thumb_stick.h"

class Tamsel_PlayerMovement : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_PlayerMovement)
public:
    Tamsel_PlayerMovement() = default;

    float speed = 3;                          // units per second
    float radius = 0.35f;                     // of the body, as walls and furniture meet it
    engine::Ref<engine::Object> followCamera;  // kept at cameraOffset from the rig
    engine::Vec3 cameraOffset{0, 6, -6};
    engine::Ref<engine::ThumbStick> stick;     // the on-screen stick, if the scene has one

    void onFrame() override;

    // Held directions, for controls that are plain buttons: 0 forward, 1 back,
    // 2 left, 3 right.
    void PressMove(int direction);
    void ReleaseMove(int direction);
    // Searches the hiding place the player stands by, if any.
    void Search();

    // Where the player wants to go this frame, on the ground: length 0 to 1.
    engine::Vec3 wantedDirection() const;

private:
    bool held_[4] = {};
};
