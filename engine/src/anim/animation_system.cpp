/*
 * Keeps the list of live controllers and, as a frame step of the runtime, advances each by the
 * scaled or unscaled frame time it asks for.
 */
#include "engine/anim/animation_system.h"

#include "core/slot_list.h"
#include "engine/anim/animation_controller.h"

namespace engine {

AnimationSystem::AnimationSystem(Runtime& runtime) : runtime_(runtime) {
    runtime_.addFrameStep([this] { update(); });
}

std::uint32_t AnimationSystem::add(AnimationController& controller) {
    return holeyListAdd(controllers_, controller, live_);
}

void AnimationSystem::remove(std::uint32_t slot) { holeyListRemove(controllers_, slot, live_); }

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
    // Closing the holes moves controllers to other slots, so each gets its new index written back;
    // remove() relies on it.
    holeyListClose(controllers_, live_, [](AnimationController& c, std::uint32_t slot) { c.slot_ = slot; });
}

}  // namespace engine
