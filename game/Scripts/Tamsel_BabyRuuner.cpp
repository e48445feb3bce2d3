/*
 * Moves the baby forward each frame while the race's play flag is set, and does nothing otherwise.
 */
#include "Scripts/Tamsel_BabyRuuner.h"

#include "Scripts/Tamsel_RunnerMager.h"
#include "engine/object.h"
#include "engine/time.h"

ENGINE_REGISTER(Tamsel_BabyRuuner, engine::Behaviour) { c.field("speed", &Tamsel_BabyRuuner::speed); }

void Tamsel_BabyRuuner::onStart() { anim = object().get<engine::AnimationController>(); }

void Tamsel_BabyRuuner::onFrame() {
    Tamsel_RunnerMager* race = Tamsel_RunnerMager::instance.get();
    if (!race || !race->play) return;
    const float dt = engine::time::delta();
    // Tested before adding, so the last step may end slightly above 0.6; from 0 that takes about 6
    // seconds.
    if (speed <= 0.6f) speed += 0.1f * dt;
    anim->setBool("Run", true);
    object().setPosition(object().position() + object().forward() * (speed * dt));
}
