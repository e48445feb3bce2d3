// The baby of the runner race: runs by itself, speeding up to a cap.
#pragma once

#include "engine/anim/animation_controller.h"
#include "engine/component.h"
#include "engine/handle.h"

class Tamsel_BabyRuuner : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_BabyRuuner)
public:
    Tamsel_BabyRuuner() = default;

    engine::Ref<engine::AnimationController> anim;
    float speed = 0;

    void onStart() override;
    void onFrame() override;
};
