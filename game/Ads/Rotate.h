// Spins its object about its own axes, in degrees per second of game time, so
// the spin stops while the game is paused.
#pragma once

#include "engine/component.h"

class Rotate : public engine::Behaviour {
    ENGINE_COMPONENT(Rotate)
public:
    Rotate() = default;

    float X = 0;
    float Y = 0;
    float Z = 0;

    void onFrame() override;
};
