// The finish volume of the runner and climb races: the first racer in decides.
#pragma once

#include "engine/component.h"
#include "engine/scene_event.h"

class Tamsel_TriggerEvent : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_TriggerEvent)
public:
    Tamsel_TriggerEvent() = default;

    engine::SceneEvent fatherEvent;
    engine::SceneEvent BabyEvent;
    bool Runner = false;
    bool Climb = false;

    void onTrigger(engine::Object& other) override;
};
