// Device tuning for the menu and gameplay scenes; behaves as Optimizer does.
#pragma once

#include "engine/component.h"
#include "engine/routine.h"

class Tamsel_Optimizer : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_Optimizer)
public:
    Tamsel_Optimizer() = default;

    float waitTime = 0.5f;  // seconds of game time between creation and the tuning

    void onCreate() override;

private:
    engine::Routine wait();
};
