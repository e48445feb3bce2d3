// Shows one of several effects each time its object is shown, then hides the
// object again after 2 s.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/routine.h"

class Tamsel_ParticleEnabler : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_ParticleEnabler)
public:
    Tamsel_ParticleEnabler() = default;

    std::vector<engine::Ref<engine::Object>> particles;

    void onEnable() override;

private:
    engine::Routine HideLater();
};
