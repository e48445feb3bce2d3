#include "anim/pose_system.h"

#include "engine/anim/animation_system.h"
#include "engine/anim/pose_rig.h"

namespace engine {

PoseSystem::PoseSystem(Runtime& runtime) : runtime_(runtime) {
    // Frame steps run in the order they were added: making sure the controllers'
    // step exists first puts posing after it.
    runtime_.system<AnimationSystem>();
    runtime_.addFrameStep([this] { update(); });
}

std::uint32_t PoseSystem::add(PoseRig& rig) {
    rigs_.push_back(&rig);
    ++live_;
    return static_cast<std::uint32_t>(rigs_.size() - 1);
}

void PoseSystem::remove(std::uint32_t slot) {
    if (slot >= rigs_.size() || !rigs_[slot]) return;
    rigs_[slot] = nullptr;
    --live_;
}

void PoseSystem::update() {
    // Poses are for the picture only: without one there is nothing to pose.
    if (updating_ || rigs_.empty() || !runtime_.shown()) return;
    updating_ = true;
    const float dt = runtime_.deltaTime();
    const std::size_t count = rigs_.size();
    for (std::size_t i = 0; i < count; ++i) {
        PoseRig* rig = rigs_[i];
        if (rig) runtime_.guarded(*rig, "posing", [&] { rig->update(dt); });
    }
    updating_ = false;
    if (live_ == rigs_.size()) return;
    std::size_t out = 0;
    for (PoseRig* rig : rigs_)
        if (rig) rigs_[out++] = rig;
    rigs_.resize(out);
    for (std::size_t i = 0; i < out; ++i) rigs_[i]->slot_ = static_cast<std::uint32_t>(i);
}

}  // namespace engine
