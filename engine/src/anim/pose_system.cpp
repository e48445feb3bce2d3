#include "anim/pose_system.h"

#include "core/slot_list.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/pose_rig.h"

namespace engine {

PoseSystem::PoseSystem(Runtime& runtime) : runtime_(runtime) {
    // Frame steps run in the order they were added: making sure the controllers'
    // step exists first puts posing after it.
    runtime_.system<AnimationSystem>();
    runtime_.addFrameStep([this] { update(); });
}

std::uint32_t PoseSystem::add(PoseRig& rig) { return holeyListAdd(rigs_, rig, live_); }

void PoseSystem::remove(std::uint32_t slot) { holeyListRemove(rigs_, slot, live_); }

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
    holeyListClose(rigs_, live_, [](PoseRig& rig, std::uint32_t slot) { rig.slot_ = slot; });
}

}  // namespace engine
