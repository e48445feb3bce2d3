// Several primitive shapes drawn on one object: the parts of a piece of
// furniture, a tree, a figure's shoe and sole. Each part is a unit shape as
// MeshShape draws it, placed by its own position, rotation (degrees) and size
// in the object's space. A level built of thousands of such parts loads and
// draws as a few hundred objects instead of thousands.
//
// Scene fields:
//   "parts": [ { "shape": "box", "size": [1, 2, 1], "position": [0, 1, 0],
//                "rotation": [0, 45, 0], "color": "#aa7744" } ]
//   "isStatic": as MeshShape's, for every part: the set never moves, turns or
//               changes colour while it is shown, so a renderer may batch it.
// A disabled set, or one on an inactive object, draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/class_info.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/render/mesh_shape.h"

namespace engine {

class RenderWorld;

struct ShapePart {
    ShapeKind shape = ShapeKind::Box;
    Vec3 size = Vec3::one();
    Vec3 position{};
    Vec3 rotation{};  // degrees, as objects' rotations are written
    Color color{};

    // Where the unit shape goes in the object's space.
    Mat4 localMatrix() const { return Mat4::trs(position, Quat::euler(rotation), size); }

    static void describe(FieldList<ShapePart>& f);
};

class ShapeSet : public Behaviour {
    ENGINE_COMPONENT(ShapeSet)
public:
    ShapeSet() = default;

    std::vector<ShapePart> parts;
    bool isStatic = false;

    void onEnable() override;
    void onDisable() override;

private:
    friend class RenderWorld;
    RenderWorld* world_ = nullptr;
    std::size_t slot_ = 0;
    bool listedStatic_ = false;
    float fade_ = 1;               // alpha scale while the shape fades out of the way
    std::uint32_t owner_ = 0;      // its number among the statics, when it is one
};

}  // namespace engine
