// The climb race: father and baby climb their own paths; taps drive the father,
// the baby climbs by itself, and the finish volume at the top decides.
#pragma once

#include <vector>

#include "engine/anim/animation_controller.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/routine.h"

class Tamsel_ClimbRaceManger : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_ClimbRaceManger)
public:
    Tamsel_ClimbRaceManger() = default;

    static engine::Ref<Tamsel_ClimbRaceManger> instance;

    bool play = false;
    std::vector<engine::Ref<engine::Object>> characters;
    engine::Ref<engine::Object> baby;
    engine::Ref<engine::Object> father;
    engine::Ref<engine::AnimationController> babyAnim;
    engine::Ref<engine::Object> playBtn;
    engine::Ref<engine::Object> cameraOribit;
    engine::Ref<engine::Object> countDown;

    void onCreate() override;
    void onStart() override;

    void Play();
    void Win();
    void Lose();

    // The selected father model (the session's character index).
    engine::Object& selectedCharacter() const;

private:
    engine::Routine intro();
    engine::Routine winSequence();
    engine::Routine failSequence();
};
