// A baby walking its route in the intro: a stop where it was placed, then one
// at every waypoint (vanishing in a puff while it waits), and gone for good at
// the end. The last baby of the level to finish closes the camera view and
// shows the gameplay cutscene.
#pragma once

#include <vector>

#include "engine/anim/animation_controller.h"
#include "engine/audio/sound_source.h"
#include "engine/component.h"
#include "engine/fx/particle_effect.h"
#include "engine/handle.h"
#include "engine/navigation/nav_agent.h"
#include "engine/object.h"
#include "engine/routine.h"

class Tamsel_BabyAi : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_BabyAi)
public:
    Tamsel_BabyAi() = default;

    std::vector<engine::Ref<engine::Object>> points;  // empty: the baby never takes a route step
    engine::Ref<engine::NavAgent> agent;
    bool arrived = true;  // on its way to a waypoint; true in the scene so the first stop starts at once
    engine::Ref<engine::AnimationController> anim;
    engine::Ref<engine::ParticleEffect> PuffPart;
    engine::Ref<engine::SoundSource> puufsound;
    int id = 0;         // this baby's entry in the level's babyAiData
    int destPoint = 0;  // route steps taken so far
    // Picture only: how much bigger the figure (the first child) is drawn while
    // the security camera watches from high up; life size once it is closed.
    float cameraScale = 1;
    // Picture only: shown where the baby stands while its body has vanished
    // in a stop (a faint tracking mark on the security camera); may be empty.
    engine::Ref<engine::Object> vanishedMark;

    void onStart() override;
    void onFrame() override;

    void GotoNextPoint();

private:
    engine::Routine Portal();
    engine::Object& body() const;
    void sizeForTheCamera();
};
