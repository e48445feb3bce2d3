#include "engine/physics/physics_system.h"

#include <algorithm>

#include "engine/object.h"
#include "engine/physics/trigger_volume.h"

namespace engine {

PhysicsSystem::PhysicsSystem(Runtime& runtime) : runtime_(runtime) {
    runtime_.addPhysicsStep([this] { step(); });
}

void PhysicsSystem::add(TriggerVolume& volume) {
    if (volume.slot_ != UINT32_MAX) return;
    volume.slot_ = static_cast<std::uint32_t>(volumes_.size());
    // A new volume remembers no pair: whatever already overlaps it enters at the next step.
    volumes_.push_back({&volume, std::vector<std::uint8_t>(bodies_.size(), 0)});
}

void PhysicsSystem::remove(TriggerVolume& volume) {
    if (volume.slot_ == UINT32_MAX) return;
    volumes_.erase(volumes_.begin() + volume.slot_);
    for (std::size_t i = volume.slot_; i < volumes_.size(); ++i) volumes_[i].volume->slot_ = static_cast<std::uint32_t>(i);
    volume.slot_ = UINT32_MAX;
}

void PhysicsSystem::add(Body& body) {
    if (body.slot_ != UINT32_MAX) return;
    std::uint32_t slot;
    if (!freeBodySlots_.empty()) {
        // Lowest free slot first, so the order bodies are tested in does not depend
        // on the order they left in.
        auto lowest = std::min_element(freeBodySlots_.begin(), freeBodySlots_.end());
        slot = *lowest;
        freeBodySlots_.erase(lowest);
        bodies_[slot] = &body;
    } else {
        slot = static_cast<std::uint32_t>(bodies_.size());
        bodies_.push_back(&body);
        bodyShapes_.emplace_back();
        for (auto& v : volumes_) v.inside.push_back(0);
    }
    body.slot_ = slot;
    ++bodyCount_;
}

void PhysicsSystem::remove(Body& body) {
    if (body.slot_ == UINT32_MAX) return;
    std::uint32_t slot = body.slot_;
    // The slot's pairs are forgotten with it: the next body there starts outside everything.
    for (auto& v : volumes_) v.inside[slot] = 0;
    bodies_[slot] = nullptr;
    freeBodySlots_.push_back(slot);
    body.slot_ = UINT32_MAX;
    --bodyCount_;
}

bool PhysicsSystem::inside(const TriggerVolume& volume, const Body& body) const {
    if (volume.slot_ == UINT32_MAX || body.slot_ == UINT32_MAX) return false;
    return volumes_[volume.slot_].inside[body.slot_] != 0;
}

void PhysicsSystem::step() {
    if (volumes_.empty() || bodyCount_ == 0) return;
    const std::size_t slots = bodies_.size();
    for (std::size_t b = 0; b < slots; ++b)
        if (bodies_[b]) bodyShapes_[b] = bodies_[b]->worldShape();

    // Nothing below calls into game code (contacts are only queued), so the lists
    // cannot change under the loops.
    for (auto& entry : volumes_) {
        const WorldShape volumeShape = entry.volume->worldShape();
        Object& volumeObject = entry.volume->object();
        for (std::size_t b = 0; b < slots; ++b) {
            Body* body = bodies_[b];
            if (!body) continue;
            Object& bodyObject = body->object();
            if (&bodyObject == &volumeObject) continue;
            const bool now = overlaps(volumeShape, bodyShapes_[b]);
            std::uint8_t& was = entry.inside[b];
            if (now && !was) runtime_.queueContact(volumeObject, bodyObject);
            was = now ? 1 : 0;
        }
    }
}

}  // namespace engine
