// The track race: laps of an oval; taps drive the father, the baby runs its own
// lane, and the lap volume on the line counts the crossings.
#pragma once

#include "engine/anim/animation_controller.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/routine.h"

class Tamsel_TrackRaceManger : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_TrackRaceManger)
public:
    Tamsel_TrackRaceManger() = default;

    bool play = false;
    engine::Ref<engine::Object> baby;
    engine::Ref<engine::Object> father;
    engine::Ref<engine::Object> characters;
    engine::Ref<engine::AnimationController> babyAnim;
    engine::Ref<engine::AnimationController> charactersAnim;  // handed over by the character enabler
    engine::Ref<engine::Object> playBtn;
    engine::Ref<engine::Object> cameraOribit;
    engine::Ref<engine::Object> countDown;

    static engine::Ref<Tamsel_TrackRaceManger> instance;

    void onCreate() override;
    void onStart() override;

    void Play();
    void Pressed(bool press);
    void Win();
    void Lose();

private:
    engine::Routine intro();
    engine::Routine winSequence();
    engine::Routine failSequence();
};
