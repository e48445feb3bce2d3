#include "render/gl/shape_mesh.h"

#include <algorithm>
#include <array>

namespace engine::gfx {
namespace {

constexpr int kSlices = 12;        // around the vertical axis
constexpr int kSphereStacks = 8;   // pole to pole
constexpr int kCapStacks = 4;      // pole to equator, each capsule cap
// The capsule is built at twice its diameter tall, so that the middle band has
// area and the winding check below sees real triangles.
constexpr float kBuildStretch = 0.5f;

struct Builder {
    ShapeMesh mesh;
    bool capsule = false;

    Vec3 placed(const ShapeVertex& v) const {
        if (!capsule) return v.position;
        return {v.position.x, v.position.y * kBuildStretch + v.capShift * (0.5f - 0.5f * kBuildStretch), v.position.z};
    }
    // Orders the corners counter-clockwise seen from the side `outward` points to.
    void triangle(ShapeVertex a, ShapeVertex b, ShapeVertex c, Vec3 outward) {
        Vec3 pa = placed(a), pb = placed(b), pc = placed(c);
        if (dot(cross(pb - pa, pc - pa), outward) < 0) {
            std::swap(b, c);
            std::swap(pb, pc);
        }
        // A capsule cap is a sphere's half: its normals are the sphere's, and the
        // stretch bends them at draw time (capsuleNormal). The middle band is flat
        // in the unstretched shape, so its normals come from the stretched one.
        Vec3 n = cross(b.position - a.position, c.position - a.position);
        if (length(n) < 1e-7f) n = cross(pb - pa, pc - pa);
        a.normal = b.normal = c.normal = normalize(n);
        mesh.vertices.push_back(a);
        mesh.vertices.push_back(b);
        mesh.vertices.push_back(c);
    }
    // Convex shapes around the origin: outward is away from the centre.
    void triangle(ShapeVertex a, ShapeVertex b, ShapeVertex c) {
        triangle(a, b, c, placed(a) + placed(b) + placed(c));
    }
    void quad(ShapeVertex a, ShapeVertex b, ShapeVertex c, ShapeVertex d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
};

Vec3 ring(float angle, float radius, float y) { return {radius * std::cos(angle), y, radius * std::sin(angle)}; }
float sliceAngle(int j) { return 2 * kPi * static_cast<float>(j % kSlices) / kSlices; }

// Points on the sphere of radius 0.5 between polar angles, stack i of n.
Vec3 spherePoint(float polar, int j) { return ring(sliceAngle(j), 0.5f * std::sin(polar), 0.5f * std::cos(polar)); }

void box(Builder& b) {
    static const std::array<Vec3, 8> c = {{{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f},
                                           {-.5f, -.5f, .5f}, {.5f, -.5f, .5f}, {.5f, .5f, .5f}, {-.5f, .5f, .5f}}};
    static const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    for (const auto& f : faces) b.quad({c[f[0]]}, {c[f[1]]}, {c[f[2]]}, {c[f[3]]});
}

// Polar bands from `from` to `to` (radians from the top pole), capShift on every vertex.
void sphereBands(Builder& b, float from, float to, int stacks, float shift) {
    for (int i = 0; i < stacks; ++i) {
        float p0 = from + (to - from) * static_cast<float>(i) / stacks;
        float p1 = from + (to - from) * static_cast<float>(i + 1) / stacks;
        for (int j = 0; j < kSlices; ++j) {
            ShapeVertex a{spherePoint(p0, j), shift}, bb{spherePoint(p0, j + 1), shift};
            ShapeVertex c{spherePoint(p1, j + 1), shift}, d{spherePoint(p1, j), shift};
            // A pole is one point: its band is a fan of triangles, not quads.
            if (std::sin(p0) < 1e-4f) b.triangle(a, c, d);
            else if (std::sin(p1) < 1e-4f) b.triangle(a, bb, c);
            else b.quad(a, bb, c, d);
        }
    }
}

void cylinder(Builder& b) {
    Vec3 top{0, .5f, 0}, bottom{0, -.5f, 0};
    for (int j = 0; j < kSlices; ++j) {
        Vec3 t0 = ring(sliceAngle(j), .5f, .5f), t1 = ring(sliceAngle(j + 1), .5f, .5f);
        Vec3 b0 = ring(sliceAngle(j), .5f, -.5f), b1 = ring(sliceAngle(j + 1), .5f, -.5f);
        b.quad({b0}, {b1}, {t1}, {t0});
        b.triangle({top}, {t0}, {t1});
        b.triangle({bottom}, {b1}, {b0});
    }
}

void cone(Builder& b) {
    Vec3 tip{0, .5f, 0}, bottom{0, -.5f, 0};
    for (int j = 0; j < kSlices; ++j) {
        Vec3 b0 = ring(sliceAngle(j), .5f, -.5f), b1 = ring(sliceAngle(j + 1), .5f, -.5f);
        b.triangle({tip}, {b0}, {b1});
        b.triangle({bottom}, {b1}, {b0});
    }
}

void capsule(Builder& b) {
    b.capsule = true;
    sphereBands(b, 0, kPi / 2, kCapStacks, 1);
    sphereBands(b, kPi / 2, kPi, kCapStacks, -1);
    for (int j = 0; j < kSlices; ++j) {
        Vec3 e0 = ring(sliceAngle(j), .5f, 0), e1 = ring(sliceAngle(j + 1), .5f, 0);
        b.quad({e0, -1}, {e1, -1}, {e1, 1}, {e0, 1});
    }
}

void plane(Builder& b) {
    // Seen from both sides: a floor is looked at from above, a wall panel from either.
    Vec3 c[4] = {{-.5f, 0, -.5f}, {.5f, 0, -.5f}, {.5f, 0, .5f}, {-.5f, 0, .5f}};
    for (Vec3 side : {Vec3{0, 1, 0}, Vec3{0, -1, 0}}) {
        b.triangle({c[0]}, {c[1]}, {c[2]}, side);
        b.triangle({c[0]}, {c[2]}, {c[3]}, side);
    }
}

}  // namespace

ShapeMesh buildShapeMesh(ShapeKind kind) {
    Builder b;
    switch (kind) {
        case ShapeKind::Box: box(b); break;
        case ShapeKind::Sphere: sphereBands(b, 0, kPi, kSphereStacks, 0); break;
        case ShapeKind::Capsule: capsule(b); break;
        case ShapeKind::Cylinder: cylinder(b); break;
        case ShapeKind::Plane: plane(b); break;
        case ShapeKind::Cone: cone(b); break;
    }
    return std::move(b.mesh);
}

const ShapeMesh& shapeMesh(ShapeKind kind) {
    static const std::array<ShapeMesh, 6> meshes = {
        buildShapeMesh(ShapeKind::Box),     buildShapeMesh(ShapeKind::Sphere), buildShapeMesh(ShapeKind::Capsule),
        buildShapeMesh(ShapeKind::Cylinder), buildShapeMesh(ShapeKind::Plane), buildShapeMesh(ShapeKind::Cone)};
    return meshes[static_cast<std::size_t>(kind)];
}

namespace {

// How much of the capsule's height its caps take: 1 for a sphere squashed into
// a box lower than it is wide.
float capShare(const Mat4& model) {
    float across = length(Vec3{model.m[0][0], model.m[0][1], model.m[0][2]});
    float tall = length(Vec3{model.m[1][0], model.m[1][1], model.m[1][2]});
    return tall > 1e-12f ? std::min(1.0f, across / tall) : 1.0f;
}

}  // namespace

Vec3 capsuleStretch(const ShapeVertex& v, const Mat4& model) {
    float k = capShare(model);
    return {v.position.x, v.position.y * k + v.capShift * (0.5f - 0.5f * k), v.position.z};
}

Vec3 capsuleNormal(const ShapeVertex& v, const Mat4& model) {
    return {v.normal.x, v.normal.y / capShare(model), v.normal.z};
}

Vec3 worldNormal(const Mat4& model, Vec3 n) {
    // For model = R * S the inverse transpose is R * S^-1 = model * S^-2.
    auto squared = [&](int c) {
        float l = model.m[c][0] * model.m[c][0] + model.m[c][1] * model.m[c][1] + model.m[c][2] * model.m[c][2];
        return l > 1e-24f ? l : 1.0f;
    };
    return normalize(model.transformVector({n.x / squared(0), n.y / squared(1), n.z / squared(2)}));
}

}  // namespace engine::gfx
