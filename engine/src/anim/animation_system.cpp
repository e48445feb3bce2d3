#include "engine/anim/animation_system.h"

#include "engine/anim/animation_controller.h"

namespace engine {

AnimationSystem::AnimationSystem(Runtime& runtime) : runtime_(runtime) {
    runtime_.addFrameStep([this] { update(); });
}

std::uint32_t AnimationSystem::add(AnimationController& controller) {
    controllers_.push_back(&controller);
    ++live_;
    return static_cast<std::uint32_t>(controllers_.size() - 1);
}

void AnimationSystem::remove(std::uint32_t slot) {
    if (slot >= controllers_.size() || !controllers_[slot]) return;
    controllers_[slot] = nullptr;
    --live_;
}

void AnimationSystem::update() {
    if (updating_) return;
    updating_ = true;
    const float scaled = runtime_.deltaTime();
    const float unscaled = runtime_.unscaledDeltaTime();
    // Controllers made live during the loop are appended and wait for the next frame.
    const std::size_t count = controllers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        AnimationController* c = controllers_[i];
        if (c) c->advance(c->unscaledTime ? unscaled : scaled);
    }
    updating_ = false;
    if (live_ == controllers_.size()) return;
    // Close the holes; slots move, so each controller is told its new one.
    std::size_t out = 0;
    for (std::size_t i = 0; i < controllers_.size(); ++i) {
        if (!controllers_[i]) continue;
        controllers_[out] = controllers_[i];
        ++out;
    }
    controllers_.resize(out);
    for (std::size_t i = 0; i < out; ++i) controllers_[i]->slot_ = static_cast<std::uint32_t>(i);
}

}  // namespace engine
