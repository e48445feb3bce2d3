// The geometry of trigger volumes and bodies: a box or a sphere placed in its
// object's space, and the overlap tests between two of them in world space.
#pragma once

#include "engine/class_info.h"
#include "engine/math.h"

namespace engine {

enum class VolumeShape { Box, Sphere };

// Written "box" or "sphere" in scene files.
template <>
struct FieldCodec<VolumeShape> {
    static void read(const FieldSource& v, VolumeShape& out, LoadContext& ctx);
};

// A shape carried into world space by its object's matrix. A box keeps its
// orientation (axes are unit vectors, halfExtents already scaled); a sphere
// grows with the largest axis scale, so it always covers the scaled object.
struct WorldShape {
    VolumeShape kind = VolumeShape::Box;
    Vec3 center{};
    Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 halfExtents{};
    float radius = 0;

    // center and size (full edge lengths) or radius, in the space of `world`.
    // Negative sizes from mirrored scales count by their magnitude.
    static WorldShape box(const Mat4& world, Vec3 center, Vec3 size);
    static WorldShape sphere(const Mat4& world, Vec3 center, float radius);
};

// Touching counts as overlapping.
bool overlaps(const WorldShape& a, const WorldShape& b);

}  // namespace engine
