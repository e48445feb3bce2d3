/*
 * Reads shape names from data, places local boxes and spheres in the world, and tests two placed
 * shapes for overlap. The factories fold the matrix's scale into half extents or radius and leave
 * unit axes, so the tests need no matrix. overlaps() chooses the test by the two kinds; shapes
 * that just touch count as overlapping.
 */
#include "engine/physics/shape.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

void FieldCodec<VolumeShape>::read(const FieldSource& v, VolumeShape& out, LoadContext&) {
    detail::expectKind(v, FieldSource::Kind::String, "\"box\" or \"sphere\"");
    std::string s = v.asString();
    if (s == "box") {
        out = VolumeShape::Box;
    } else if (s == "sphere") {
        out = VolumeShape::Sphere;
    } else {
        // The match is exact and case matters; on a bad name out keeps its old value.
        throw FieldError("expected \"box\" or \"sphere\", found \"" + s + "\"");
    }
}

namespace {

Vec3 column(const Mat4& m, int c) { return {m.m[c][0], m.m[c][1], m.m[c][2]}; }

bool sphereSphere(const WorldShape& a, const WorldShape& b) {
    Vec3 d = a.center - b.center;
    float r = a.radius + b.radius;
    // Squared lengths are compared, which spares a square root.
    return dot(d, d) <= r * r;
}

bool boxSphere(const WorldShape& box, const WorldShape& sphere) {
    // The point of the box closest to the sphere's centre.
    Vec3 d = sphere.center - box.center;
    Vec3 closest = box.center;
    const float half[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
    for (int i = 0; i < 3; ++i) {
        // How far the sphere's centre lies along this axis, held within the box: with half extent
        // 1, an offset of 3 becomes 1 and 0.4 stays. A centre inside the box is its own closest
        // point, so the gap is zero.
        float along = std::clamp(dot(d, box.axes[i]), -half[i], half[i]);
        closest += box.axes[i] * along;
    }
    Vec3 gap = sphere.center - closest;
    return dot(gap, gap) <= sphere.radius * sphere.radius;
}

// Separating axes of two oriented boxes: the 3 + 3 face normals and the 9 edge
// cross products. The small bias keeps near-parallel edges, whose cross products
// vanish, from reporting a false gap.
bool boxBox(const WorldShape& a, const WorldShape& b) {
    constexpr float kBias = 1e-6f;
    const float ea[3] = {a.halfExtents.x, a.halfExtents.y, a.halfExtents.z};
    const float eb[3] = {b.halfExtents.x, b.halfExtents.y, b.halfExtents.z};
    float r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Cosines between the axes of a and b, which let every test below work in a's frame.
            r[i][j] = dot(a.axes[i], b.axes[j]);
            absR[i][j] = std::fabs(r[i][j]) + kBias;
        }
    Vec3 d = b.center - a.center;
    const float t[3] = {dot(d, a.axes[0]), dot(d, a.axes[1]), dot(d, a.axes[2])};

    for (int i = 0; i < 3; ++i) {
        // Half the width of b's shadow on this axis of a. For aligned boxes of half extent 1 whose
        // centres are 2.5 apart, 2.5 exceeds 1 + 1, so a gap exists and the boxes are apart.
        float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::fabs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        float proj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(proj) > ra + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The axis is a's edge i crossed with b's edge j. Each is square to that axis and adds
            // nothing to the shadow, so only the two other extents of each box count. The axis is
            // not normalised, which is harmless as both sides of the comparison scale alike.
            float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            float proj = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::fabs(proj) > ra + rb) return false;
        }
    }
    return true;
}

}  // namespace

WorldShape WorldShape::box(const Mat4& world, Vec3 center, Vec3 size) {
    WorldShape s;
    s.kind = VolumeShape::Box;
    s.center = world.transformPoint(center);
    const float half[3] = {std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f};
    float scaled[3];
    for (int i = 0; i < 3; ++i) {
        Vec3 c = column(world, i);
        float len = length(c);
        // A column scaled to nothing gives a zero axis and zero extent instead of a division by
        // zero.
        s.axes[i] = len > 1e-12f ? c / len : Vec3{};
        // The column's length is the scale on that axis: size 2 under scale 3 gives a half extent
        // of 3.
        scaled[i] = half[i] * len;
    }
    s.halfExtents = {scaled[0], scaled[1], scaled[2]};
    return s;
}

WorldShape WorldShape::sphere(const Mat4& world, Vec3 center, float radius) {
    WorldShape s;
    s.kind = VolumeShape::Sphere;
    s.center = world.transformPoint(center);
    // A sphere stays a sphere under uneven scale by taking the largest: radius 0.5 under scale (1,
    // 2, 1) becomes 1.
    float scale = std::max({length(column(world, 0)), length(column(world, 1)), length(column(world, 2))});
    s.radius = std::fabs(radius) * scale;
    return s;
}

bool overlaps(const WorldShape& a, const WorldShape& b) {
    if (a.kind == VolumeShape::Sphere && b.kind == VolumeShape::Sphere) return sphereSphere(a, b);
    if (a.kind == VolumeShape::Box && b.kind == VolumeShape::Box) return boxBox(a, b);
    // Mixed pair: boxSphere wants the box first, so the arguments are swapped when a is the
    // sphere.
    return a.kind == VolumeShape::Box ? boxSphere(a, b) : boxSphere(b, a);
}

}  // namespace engine
