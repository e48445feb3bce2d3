/*
 * Describes to the field loader a set of coloured parts that share one object, and keeps it listed
 * in the RenderWorld while it is enabled. The parts have no listing of their own; the set is added
 * and removed whole.
 */
#include "engine/render/shape_set.h"

#include "engine/render/render_world.h"

namespace engine {

void ShapePart::describe(FieldList<ShapePart>& f) {
    f.field("shape", &ShapePart::shape);
    f.field("size", &ShapePart::size);
    f.field("position", &ShapePart::position);
    f.field("rotation", &ShapePart::rotation);
    f.field("color", &ShapePart::color);
}

ENGINE_REGISTER(ShapeSet, Behaviour) {
    c.field("parts", &ShapeSet::parts);
    c.field("isStatic", &ShapeSet::isStatic);
}

void ShapeSet::onEnable() {
    world_ = &Runtime::current().system<RenderWorld>();
    world_->addSet(*this);
}

void ShapeSet::onDisable() {
    if (world_) world_->removeSet(*this);
    world_ = nullptr;
}

}  // namespace engine
