// Fires a scene event when its object is enabled and another when it is
// disabled; on disable it also hides the gameplay session's use button. For
// objects of the gameplay scene.
#pragma once

#include "engine/component.h"
#include "engine/scene_event.h"

class Tamsel_EnableDisable : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_EnableDisable)
public:
    Tamsel_EnableDisable() = default;

    engine::SceneEvent enableEvent;
    engine::SceneEvent disableEvent;

    void onEnable() override;
    void onDisable() override;
};
