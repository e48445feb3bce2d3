// Fires a scene event when its object is enabled, optionally after a wait, and
// another when it is disabled.
#pragma once

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/scene_event.h"

class OnEnableDisable : public engine::Behaviour {
    ENGINE_COMPONENT(OnEnableDisable)
public:
    OnEnableDisable() = default;

    void onEnable() override;
    void onDisable() override;

private:
    engine::Routine WaitEnable();

    float enableWait = 0;  // seconds of game time before the enable event; 0: none
    engine::SceneEvent enableEvent;
    engine::SceneEvent disableEvent;
};
