// The physics step: every active trigger volume against every active body, once a
// frame at the runtime's physics step. A pair that starts to overlap is handed to
// Runtime::queueContact, which delivers it right after the physics steps through
// the same path as scripted contacts; the pair is then remembered until it stops
// overlapping or either side leaves the step.
//
// Brute force, O(volumes x bodies): the game has a handful of volumes and a few
// tens of bodies. Pair state is a flag matrix sized when shapes register, so the
// step itself allocates nothing.
//
// It also holds the solids (solid.h) and moves walkers among them: slide() is a
// query, called by whoever walks (the player's controls), not part of the step.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/shape.h"
#include "engine/physics/solid.h"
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

    // Solids count from the moment they are added until they are removed; adding
    // one twice or removing one never added does nothing.
    void addSolid(const SolidSource& solid);
    void removeSolid(const SolidSource& solid);
    std::size_t solidCount() const { return solids_.size(); }

    // Where a walker, a circle of `radius` on the floor standing at `from`, ends up
    // when it tries to move by `move` (x and z; y is kept from `from`): as far as
    // the solids let it, sliding along those it meets. It is carried in steps of at
    // most half its radius, so no thin wall is skipped over. A walker that starts
    // inside a solid is pushed out the shortest way. It never ends deeper inside a
    // solid than it started (where solids leave no room, it stays put).
    Vec3 slide(Vec3 from, Vec3 move, float radius) const;
    // True when a circle of `radius` at p overlaps no solid (touching is free).
    bool clear(Vec3 p, float radius) const;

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
    std::vector<const SolidSource*> solids_;
    // The footprints of one query, kept to spare the allocation.
    mutable std::vector<FloorBox> boxes_;
    void gatherBoxes() const;
};

}  // namespace engine
