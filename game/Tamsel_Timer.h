// The countdown before a race: 2, 1, "Go!!!", then the race named by its flag starts.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/text.h"

class Tamsel_Timer : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_Timer)
public:
    Tamsel_Timer() = default;

    float timeRemaining = 3;
    engine::Ref<engine::Text> Conter;
    bool tracrkRace = false;
    bool runnerRace = false;
    bool ClimbRace = false;

    void onFrame() override;
    void onDisable() override;

private:
    void startRace();
};
