// The physics step: every active trigger volume against every active body, once a
// frame at the runtime's physics step. A pair that starts to overlap is handed to
// Runtime::queueContact, which delivers it right after the physics steps through
// the same path as scripted contacts; the pair is then remembered until it stops
// overlapping or either side leaves the step.
//
// Brute force, O(volumes x bodies): the game has a handful of volumes and a few
// tens of bodies. Pair state is a flag matrix sized when shapes register, so the
// step itself allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/shape.h"
#include "engine/runtime.h"

namespace engine {

class TriggerVolume;
class Body;

class PhysicsSystem final : public System {
public:
    explicit PhysicsSystem(Runtime& runtime);

    // One physics step; the runtime calls it at step 4 of each frame.
    void step();

    std::size_t volumeCount() const { return volumes_.size(); }
    std::size_t bodyCount() const { return bodyCount_; }
    // Whether the pair was overlapping at the last step.
    bool inside(const TriggerVolume& volume, const Body& body) const;

private:
    friend class TriggerVolume;
    friend class Body;
    void add(TriggerVolume& volume);
    void remove(TriggerVolume& volume);
    void add(Body& body);
    void remove(Body& body);

    struct VolumeEntry {
        TriggerVolume* volume;
        std::vector<std::uint8_t> inside;  // by body slot
    };

    Runtime& runtime_;
    // Volumes in the order they came, so contacts come out in a stable order.
    std::vector<VolumeEntry> volumes_;
    std::vector<Body*> bodies_;  // by slot; nullptr for a free slot
    std::vector<std::uint32_t> freeBodySlots_;
    std::vector<WorldShape> bodyShapes_;  // by slot, refreshed every step
    std::size_t bodyCount_ = 0;
};

}  // namespace engine
