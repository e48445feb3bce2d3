// Device tuning for the first scene; behaves as Tamsel_Optimizer does.
#pragma once

#include "engine/component.h"
#include "engine/routine.h"

class Optimizer : public engine::Behaviour {
    ENGINE_COMPONENT(Optimizer)
public:
    Optimizer() = default;

    float waitTime = 1;  // seconds of game time between creation and the tuning

    void onCreate() override;

private:
    engine::Routine wait();
};
