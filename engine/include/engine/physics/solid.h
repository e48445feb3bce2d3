// Solids: what a walker on the floor cannot pass, walls and furniture. A solid is
// an upright box seen from above, its footprint on the floor, and it stops walkers
// at every height (as the floor grid's blockers do). A walker is a circle on the
// floor: PhysicsSystem::slide moves one and keeps it out of every solid, sliding
// along what it runs into, so a push at a slant into a wall still walks along it.
//
// Two kinds of owner put solids into the world: the Solid component (a box in its
// object's space: "center", "size", scaled and turned with the object) and
// anything else that implements SolidSource; the navigation's blockers do, so
// walls and furniture are said once in a scene and block agents and walkers alike.
// A solid counts while its owner is enabled on an active object, where its object
// stands at the time of the query.
#pragma once

#include <optional>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

// A box's footprint on the floor, in world x/z (Vec2's y is the world's z).
struct FloorBox {
    Vec2 center;
    Vec2 axis{1, 0};  // the box's own x on the floor, unit length; its own z is axis turned by 90 degrees
    Vec2 half;        // half extents along axis and along its own z
};

class SolidSource {
public:
    // Where the solid stands now; empty when it has no usable footprint.
    virtual std::optional<FloorBox> floorBox() const = 0;

protected:
    ~SolidSource() = default;
};

// The footprint of the box of `size` (edge lengths) around `center` in the space of
// `world`, turned and scaled with it. A box that leans (its object tilted) covers
// the rectangle around its shadow. Empty for values that are not finite.
std::optional<FloorBox> floorBoxOf(const Mat4& world, Vec3 center, Vec3 size);

class Solid final : public Behaviour, public SolidSource {
    ENGINE_COMPONENT(Solid)
public:
    Solid() = default;

    Vec3 center{};
    Vec3 size = Vec3::one();

    std::optional<FloorBox> floorBox() const override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
