// The player's walking: WASD or the arrow keys, or the on-screen stick's four
// buttons, move the rig over the walkable floor (walls and furniture stop it,
// sliding along them), the rig turns to where it walks, and the in-play camera
// follows behind. The Search key or button searches the hiding place nearby.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"

class Tamsel_PlayerMovement : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_PlayerMovement)
public:
    Tamsel_PlayerMovement() = default;

    float speed = 3;                          // units per second
    engine::Ref<engine::Object> followCamera;  // kept at cameraOffset from the rig
    engine::Vec3 cameraOffset{0, 6, -6};

    void onFrame() override;

    // The on-screen stick: 0 forward (+Z), 1 back, 2 left, 3 right.
    void PressMove(int direction);
    void ReleaseMove(int direction);
    // Searches the hiding place the player stands by, if any.
    void Search();

private:
    bool held_[4] = {};
};
