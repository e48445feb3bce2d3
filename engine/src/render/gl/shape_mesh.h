// The unit meshes of the primitive shapes, generated once on the CPU and shared by
// every draw of that kind. Low-poly on purpose: faceted shading reads well on a
// phone and software rasterisers pay for every triangle.
//
// Triangles are listed without indices, counter-clockwise seen from outside, so
// back faces can be culled. Each corner carries its face's normal: lighting runs
// per vertex and the face comes out in one flat shade, which costs a software
// rasteriser far less than lighting every pixel.
#pragma once

#include <vector>

#include "engine/math.h"
#include "engine/render/mesh_shape.h"

namespace engine::gfx {

struct ShapeVertex {
    Vec3 position;
    // Capsules only: -1 on the bottom cap, +1 on the top cap, 0 elsewhere. The cap
    // vertices are pushed towards the ends so the caps stay round whatever the
    // capsule's height (see capsuleStretch).
    float capShift = 0;
    Vec3 normal{};  // the face's, unit length, outwards
};

struct ShapeMesh {
    std::vector<ShapeVertex> vertices;  // three per triangle
};

// The mesh of one kind, built on first use and kept for the program's life.
const ShapeMesh& shapeMesh(ShapeKind kind);
// Builds it afresh (tests, and the cache above).
ShapeMesh buildShapeMesh(ShapeKind kind);

// Where a capsule vertex lies in the unit box once its object's model matrix is
// known: caps keep their diameter (the model's x extent) and only the middle
// stretches. The shader does the same for instanced capsules.
Vec3 capsuleStretch(const ShapeVertex& v, const Mat4& model);
// The normal of a capsule vertex in the stretched unit box, for worldNormal.
Vec3 capsuleNormal(const ShapeVertex& v, const Mat4& model);

// A normal in the unit shape's space carried into the world by model (a
// rotation and scale, possibly mirrored: the inverse transpose without
// inverting), unit length.
Vec3 worldNormal(const Mat4& model, Vec3 normal);

}  // namespace engine::gfx
