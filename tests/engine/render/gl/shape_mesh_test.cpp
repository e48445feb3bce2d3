// The unit shapes: triangle counts, every triangle real and facing out (back
// faces are culled, so one turned inwards is a hole), the unit box filled, and
// capsules keeping round caps at any height.
#include <gtest/gtest.h>

#include <algorithm>

#include "render/gl/shape_mesh.h"

using engine::ShapeKind;
using engine::Vec3;
using namespace engine::gfx;

namespace {

struct ShapeCase {
    ShapeKind kind;
    std::size_t triangles;
    Vec3 min, max;
};

const ShapeCase kShapes[] = {
    {ShapeKind::Box, 12, {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}},
    {ShapeKind::Sphere, 168, {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}},
    {ShapeKind::Capsule, 192, {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}},
    {ShapeKind::Cylinder, 48, {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}},
    {ShapeKind::Plane, 4, {-.5f, 0, -.5f}, {.5f, 0, .5f}},
    {ShapeKind::Cone, 24, {-.5f, -.5f, -.5f}, {.5f, .5f, .5f}},
};

// A capsule twice as tall as wide: its middle band has area.
const engine::Mat4 kTallCapsule = engine::Mat4::trs({}, engine::Quat::identity(), {1, 2, 1});

Vec3 placed(ShapeKind kind, const ShapeVertex& v) {
    return kind == ShapeKind::Capsule ? capsuleStretch(v, kTallCapsule) : v.position;
}

}  // namespace

TEST(ShapeMesh, EveryShapeIsClosedOutwardAndFillsItsBox) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(engine::shapeKindName(c.kind));
        const ShapeMesh& mesh = shapeMesh(c.kind);
        ASSERT_EQ(mesh.vertices.size(), c.triangles * 3);
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        int up = 0, down = 0;
        for (std::size_t i = 0; i < mesh.vertices.size(); i += 3) {
            Vec3 a = placed(c.kind, mesh.vertices[i]), b = placed(c.kind, mesh.vertices[i + 1]),
                 d = placed(c.kind, mesh.vertices[i + 2]);
            Vec3 n = cross(b - a, d - a);
            ASSERT_GT(length(n), 1e-6f) << "degenerate triangle " << i / 3;
            // Lighting reads the stored normal: it must be the face's, outwards.
            for (std::size_t k = i; k < i + 3; ++k) {
                Vec3 stored = c.kind == ShapeKind::Capsule ? worldNormal(kTallCapsule, capsuleNormal(mesh.vertices[k], kTallCapsule))
                                                           : mesh.vertices[k].normal;
                EXPECT_NEAR(length(stored), 1, 1e-4f);
                EXPECT_GT(dot(stored, normalize(n)), c.kind == ShapeKind::Capsule ? 0.9f : 0.9999f) << "triangle " << i / 3;
            }
            if (c.kind == ShapeKind::Plane) {
                (n.y > 0 ? up : down)++;
            } else {
                // Convex around the origin: facing out means facing away from it.
                EXPECT_GT(dot(n, a + b + d), 0) << "triangle " << i / 3 << " faces inwards";
            }
            for (const auto& v : {mesh.vertices[i], mesh.vertices[i + 1], mesh.vertices[i + 2]}) {
                lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
                hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
            }
        }
        if (c.kind == ShapeKind::Plane) {
            EXPECT_EQ(up, 2);
            EXPECT_EQ(down, 2);  // seen from below too
        }
        for (int axis = 0; axis < 3; ++axis) {
            const float* l = &lo.x;
            const float* h = &hi.x;
            EXPECT_NEAR(l[axis], (&c.min.x)[axis], 1e-5f);
            EXPECT_NEAR(h[axis], (&c.max.x)[axis], 1e-5f);
        }
    }
}

TEST(ShapeMesh, CapsuleCapsStayRoundAtAnyHeight) {
    const ShapeMesh& mesh = shapeMesh(ShapeKind::Capsule);
    struct Case {
        Vec3 size;
        float top;        // world y of the highest point
        float capStart;   // world y where the top cap meets the middle
    };
    // 1 wide and 3 tall: caps of radius 0.5; lower than wide: a squashed sphere.
    for (Case c : {Case{{1, 3, 1}, 1.5f, 1.0f}, Case{{2, 4, 2}, 2.0f, 1.0f}, Case{{1, 0.5f, 1}, 0.25f, 0.0f}}) {
        engine::Mat4 model = engine::Mat4::trs({}, engine::Quat::identity(), c.size);
        float top = -1e9f, capStart = 1e9f;
        for (const ShapeVertex& v : mesh.vertices) {
            float y = model.transformPoint(capsuleStretch(v, model)).y;
            top = std::max(top, y);
            if (v.capShift > 0) capStart = std::min(capStart, y);
        }
        EXPECT_NEAR(top, c.top, 1e-5f) << c.size.y;
        EXPECT_NEAR(capStart, c.capStart, 1e-5f) << c.size.y;
    }
}

TEST(ShapeMesh, NormalsFollowScaleAndMirror) {
    struct Case {
        Vec3 size;
        Vec3 normal, want;
    };
    // A box flattened to a slab keeps its top facing up and its slanted faces
    // tilt towards the flat axis; a mirrored one still faces outwards.
    const Vec3 diagonal = normalize(Vec3{1, 1, 0});
    const Case cases[] = {
        {{4, 0.5f, 1}, {0, 1, 0}, {0, 1, 0}},
        {{1, 1, 1}, diagonal, diagonal},
        {{2, 1, 1}, diagonal, normalize(Vec3{0.5f, 1, 0})},
        {{-1, 1, 1}, {1, 0, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        engine::Mat4 model = engine::Mat4::trs({5, 0, 0}, engine::Quat::identity(), c.size);
        Vec3 got = worldNormal(model, c.normal);
        EXPECT_NEAR(got.x, c.want.x, 1e-5f);
        EXPECT_NEAR(got.y, c.want.y, 1e-5f);
        EXPECT_NEAR(got.z, c.want.z, 1e-5f);
    }
}
