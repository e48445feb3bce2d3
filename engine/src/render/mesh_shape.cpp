/*
 * Describes a shape to the field loader, lists it in the RenderWorld while it is enabled and works
 * out the matrix that places it.
 */
#include "engine/render/mesh_shape.h"

#include "engine/object.h"
#include "engine/render/render_world.h"

namespace engine {
namespace {

// The reader tries just these kinds: one missing here is refused in files even if shapeKindName
// can name it.
constexpr ShapeKind kShapes[] = {ShapeKind::Box,      ShapeKind::Sphere, ShapeKind::Capsule,
                                 ShapeKind::Cylinder, ShapeKind::Plane,  ShapeKind::Cone};

}  // namespace

const char* shapeKindName(ShapeKind kind) {
    switch (kind) {
        case ShapeKind::Box: return "box";
        case ShapeKind::Sphere: return "sphere";
        case ShapeKind::Capsule: return "capsule";
        case ShapeKind::Cylinder: return "cylinder";
        case ShapeKind::Plane: return "plane";
        case ShapeKind::Cone: return "cone";
    }
    // Reached only by a value outside the named kinds, which then passes for a box.
    return "box";
}

void FieldCodec<ShapeKind>::read(const FieldSource& v, ShapeKind& out, LoadContext&) {
    detail::expectKind(v, FieldSource::Kind::String, "a shape name");
    const std::string name = v.asString();
    for (ShapeKind k : kShapes)
        if (name == shapeKindName(k)) {
            out = k;
            return;
        }
    throw FieldError("unknown shape \"" + name + "\" (expected box, sphere, capsule, cylinder, plane or cone)");
}

ENGINE_REGISTER(MeshShape, Behaviour) {
    c.field("shape", &MeshShape::shape);
    c.field("size", &MeshShape::size);
    c.field("color", &MeshShape::color);
    c.field("isStatic", &MeshShape::isStatic);
}

// The size is applied first, in the object's own space, and then the world matrix. It stays out of
// the object's matrix, so children do not inherit it.
Mat4 MeshShape::modelMatrix() const {
    return Mat4::affineProduct(object().worldMatrix(), Mat4::trs({}, Quat::identity(), size));
}

void MeshShape::onEnable() {
    world_ = &Runtime::current().system<RenderWorld>();
    world_->addMesh(*this);
}

void MeshShape::onDisable() {
    if (world_) world_->removeMesh(*this);
    world_ = nullptr;
}

}  // namespace engine
