// A father runner of the runner race: runs while his stamina bar holds charge.
#pragma once

#include "engine/anim/animation_controller.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/ui/image.h"

class Tamsel_CharacterRuuner : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_CharacterRuuner)
public:
    Tamsel_CharacterRuuner() = default;

    engine::Ref<engine::AnimationController> anim;
    float speed = 0;
    engine::Ref<engine::FillImage> fill;
    bool pressed = false;
    bool move = false;
    float startVal = 0;

    void onStart() override;
    void onFrame() override;

    void fillBar(float value);
    void SEtBtn(bool press);

private:
    engine::Routine fillwait();
};
