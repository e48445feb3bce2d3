#include "engine/fx/fx_system.h"

#include "engine/fx/particle_effect.h"
#include "engine/services/device.h"

namespace engine {

FxSystem::FxSystem(Runtime& runtime) : runtime_(runtime) {
    runtime_.addFrameStep([this] { update(); });
}

void FxSystem::add(ParticleEffect& effect) {
    if (effect.slot_ != UINT32_MAX) return;
    effect.slot_ = static_cast<std::uint32_t>(effects_.size());
    effects_.push_back(&effect);
}

void FxSystem::remove(ParticleEffect& effect) {
    if (effect.slot_ == UINT32_MAX) return;
    ParticleEffect* last = effects_.back();
    effects_[effect.slot_] = last;
    last->slot_ = effect.slot_;
    effects_.pop_back();
    effect.slot_ = UINT32_MAX;
}

void FxSystem::update() {
    const float scaled = runtime_.deltaTime();
    const float unscaled = runtime_.unscaledDeltaTime();
    // Without a device (a bare runtime) every particle is emitted.
    const Device* device = runtime_.services().device;
    const float share = device ? device->qualitySettings().particleShare : 1.0f;
    // Simulating calls no game code, so the list holds still meanwhile.
    for (ParticleEffect* e : effects_) {
        e->share_ = share;
        e->simulate(e->unscaledTime ? unscaled : scaled);
    }
}

}  // namespace engine
