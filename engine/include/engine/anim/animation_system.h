// Advances every active, enabled animation controller once a frame, after the
// behaviours' onFrame calls.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime.h"

namespace engine {

class AnimationController;

class AnimationSystem final : public System {
public:
    explicit AnimationSystem(Runtime& runtime);

    void update();
    std::size_t count() const { return live_; }

    // For controllers becoming active and enabled, or stopping to be.
    std::uint32_t add(AnimationController& controller);
    void remove(std::uint32_t slot);

private:
    Runtime& runtime_;
    // In the order they became live; a removed one leaves a hole until the end of
    // the update, because an animation event may disable a controller mid-loop.
    std::vector<AnimationController*> controllers_;
    std::size_t live_ = 0;
    bool updating_ = false;
};

}  // namespace engine
