// Trigger volumes and bodies. A body is a shape that takes part in contacts (a
// racer); a trigger volume is a shape that reports bodies entering it (a finish
// line). When a body starts to overlap a volume, every live behaviour on both
// objects gets onTrigger with the other object, in the frame's physics step; a
// body staying inside is not reported again, and a body leaving is not reported.
//
// Both are behaviours: only while active and enabled do they take part. Disabling
// either side, deactivating or destroying its object forgets the pairs it was in,
// so entering again later is a new contact. A volume and a body on the same object
// never touch each other.
//
// Scene fields: "shape" ("box" or "sphere"), "center" in the object's space,
// "size" (a box's edge lengths) and "radius" (a sphere's), both scaled with the
// object. Changes to them count from the next physics step.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/physics/shape.h"

namespace engine {

class PhysicsShape : public Behaviour {
    ENGINE_COMPONENT(PhysicsShape)
public:
    VolumeShape shape = VolumeShape::Box;
    Vec3 center{};
    Vec3 size = Vec3::one();
    float radius = 0.5f;

    // Where the shape is now, from its object's current world matrix.
    WorldShape worldShape() const;

protected:
    PhysicsShape() = default;

private:
    friend class PhysicsSystem;
    std::uint32_t slot_ = UINT32_MAX;  // place in the physics system while registered
};

class TriggerVolume final : public PhysicsShape {
    ENGINE_COMPONENT(TriggerVolume)
public:
    TriggerVolume() = default;
    void onEnable() override;
    void onDisable() override;
};

class Body final : public PhysicsShape {
    ENGINE_COMPONENT(Body)
public:
    Body() = default;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine
