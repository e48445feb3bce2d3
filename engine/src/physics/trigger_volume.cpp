/*
 * Registers the shape fields shared by trigger volumes and bodies, and adds each to the physics
 * system on enable and removes it on disable.
 */
#include "engine/physics/trigger_volume.h"

#include "engine/object.h"
#include "engine/physics/physics_system.h"

namespace engine {

ENGINE_REGISTER(PhysicsShape, Behaviour) {
    c.field("shape", &PhysicsShape::shape);
    c.field("center", &PhysicsShape::center);
    c.field("size", &PhysicsShape::size);
    c.field("radius", &PhysicsShape::radius);
}

ENGINE_REGISTER(TriggerVolume, PhysicsShape) {}

ENGINE_REGISTER(Body, PhysicsShape) {}

// Built from the current world matrix on every call. A sphere ignores size and a box ignores
// radius, so both fields can stay set while shape changes.
WorldShape PhysicsShape::worldShape() const {
    const Mat4& world = object().worldMatrix();
    return shape == VolumeShape::Sphere ? WorldShape::sphere(world, center, radius) : WorldShape::box(world, center, size);
}

void TriggerVolume::onEnable() { Runtime::current().system<PhysicsSystem>().add(*this); }
void TriggerVolume::onDisable() { Runtime::current().system<PhysicsSystem>().remove(*this); }
void Body::onEnable() { Runtime::current().system<PhysicsSystem>().add(*this); }
void Body::onDisable() { Runtime::current().system<PhysicsSystem>().remove(*this); }

}  // namespace engine
