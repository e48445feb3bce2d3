/*
 * Each enable hides every effect, picks one afresh at random and starts the routine that later
 * hides the object.
 */
#include "Scripts/Tamsel_ParticleEnabler.h"

#include "engine/runtime.h"

ENGINE_REGISTER(Tamsel_ParticleEnabler, engine::Behaviour) {
    c.field("particles", &Tamsel_ParticleEnabler::particles);
}

void Tamsel_ParticleEnabler::onEnable() {
    for (auto& p : particles) p->setActive(false);
    // An empty list skips the pick, but the object still hides itself after the wait.
    if (!particles.empty()) {
        // The upper bound is exclusive, so the last effect is never picked.
        const int count = static_cast<int>(particles.size());
        particles[static_cast<std::size_t>(engine::Runtime::current().random().range(0, count - 1))]->setActive(true);
    }
    startRoutine(HideLater());
}

engine::Routine Tamsel_ParticleEnabler::HideLater() {
    co_await engine::waitSeconds(2);
    object().setActive(false);
}
