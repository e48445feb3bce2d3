// Simulates every active, enabled particle effect once a frame, after the
// behaviours' onFrame calls.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime.h"

namespace engine {

class ParticleEffect;

class FxSystem final : public System {
public:
    explicit FxSystem(Runtime& runtime);

    void update();
    std::size_t count() const { return effects_.size(); }
    // The live effects (active and enabled), for the renderer to draw their particles.
    const std::vector<ParticleEffect*>& effects() const { return effects_; }

private:
    friend class ParticleEffect;
    void add(ParticleEffect& effect);
    void remove(ParticleEffect& effect);

    Runtime& runtime_;
    std::vector<ParticleEffect*> effects_;
};

}  // namespace engine
