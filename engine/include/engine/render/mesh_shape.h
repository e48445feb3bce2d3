// A primitive shape drawn on its object: box, sphere, capsule, cylinder, plane or
// cone, filling `size` (the extent of its bounding box in the object's space,
// centred on the object) in one colour.
//
// Each shape is the unit shape fitting [-0.5, 0.5] on every axis, scaled by size:
// a sphere of size [1, 2, 1] is an egg, a capsule's height is size.y and its
// diameter size.x, a plane is the square at y = 0 (size.y unused), a cone stands
// on its base with the tip up. A disabled shape, or one on an inactive object, is
// not drawn.
//
// isStatic promises the shape never moves, turns or changes colour while it is
// shown, so a renderer may batch it once; see RenderWorld for the rules.
#pragma once

#include <cstdint>
#include <string>

#include "engine/class_info.h"
#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class RenderWorld;

enum class ShapeKind { Box, Sphere, Capsule, Cylinder, Plane, Cone };

// "box", "sphere", ..., as scene files write them.
const char* shapeKindName(ShapeKind kind);

template <>
struct FieldCodec<ShapeKind> {
    static void read(const FieldSource& v, ShapeKind& out, LoadContext&);
};

class MeshShape : public Behaviour {
    ENGINE_COMPONENT(MeshShape)
public:
    MeshShape() = default;

    ShapeKind shape = ShapeKind::Box;
    Vec3 size = Vec3::one();
    Color color{};
    bool isStatic = false;

    // The unit shape's matrix: the object's world matrix times the size.
    Mat4 modelMatrix() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class RenderWorld;
    RenderWorld* world_ = nullptr;
    std::size_t slot_ = 0;
    bool listedStatic_ = false;
    float fade_ = 1;               // alpha scale while the shape fades out of the way
    std::uint32_t owner_ = 0;      // its number among the statics, when it is one  // which list the render world keeps it in
};

}  // namespace engine
