// Static batches and instance groups: what is drawn together, in which order,
// and in which place.
#include <gtest/gtest.h>

#include "render/gl/draw_batches.h"
#include "render/gl/shape_mesh.h"

using engine::Color;
using engine::DrawItem;
using engine::Mat4;
using engine::Quat;
using engine::ShapeKind;
using engine::Vec3;
using namespace engine::gfx;

namespace {

// World carries only the placement, while model also applies the size, so a shape's extent reaches
// its vertices through model. Alpha picks the path a shape takes: 1 is opaque, a value between is
// translucent, and 0 is left out.
DrawItem item(ShapeKind shape, Vec3 at, float alpha = 1, Vec3 size = {1, 1, 1}) {
    DrawItem d;
    d.shape = shape;
    d.world = Mat4::trs(at, Quat::identity(), {1, 1, 1});
    d.model = Mat4::trs(at, Quat::identity(), size);
    d.size = size;
    d.color = {0.5f, 0.5f, 0.5f, alpha};
    return d;
}

// Meshes are plain triangle lists with three vertices to a triangle, which is why the tests
// multiply back by 3 to get vertex counts.
std::size_t triangles(ShapeKind k) { return shapeMesh(k).vertices.size() / 3; }

}  // namespace

TEST(StaticBatches, OpaqueFirstThenTranslucentAndInvisibleLeftOut) {
    // The sphere stands between two opaque shapes, so box and cone can share a batch only if
    // opaque shapes are gathered across it. The last box has alpha 0 and must add no vertices.
    std::vector<DrawItem> statics = {item(ShapeKind::Box, {}), item(ShapeKind::Sphere, {}, 0.5f),
                                     item(ShapeKind::Cone, {}), item(ShapeKind::Box, {}, 0)};
    auto batches = buildStaticBatches(statics);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_FALSE(batches[0].translucent);
    EXPECT_EQ(batches[0].vertices.size(), 3 * (triangles(ShapeKind::Box) + triangles(ShapeKind::Cone)));
    EXPECT_TRUE(batches[1].translucent);
    EXPECT_EQ(batches[1].vertices.size(), 3 * triangles(ShapeKind::Sphere));
    EXPECT_TRUE(buildStaticBatches({}).empty());
}

TEST(StaticBatches, VerticesLandInWorldSpaceWithTheirColour) {
    DrawItem d = item(ShapeKind::Box, {10, 0, -4}, 1, {2, 1, 1});
    d.color = {1, 0, 0, 1};
    auto batches = buildStaticBatches({d});
    ASSERT_EQ(batches.size(), 1u);
    for (const BatchVertex& v : batches[0].vertices) {
        // Each box vertex is a corner, so its distance from the centre is exactly half the size: x
        // is 9 or 11 for width 2, and z is -4.5 or -3.5 for depth 1.
        EXPECT_NEAR(std::abs(v.position.x - 10), 1.0f, 1e-5f);
        EXPECT_NEAR(std::abs(v.position.z + 4), 0.5f, 1e-5f);
        EXPECT_EQ(v.color, (Color{1, 0, 0, 1}));
    }
}

TEST(StaticBatches, SplitAtTheVertexLimitWithoutCuttingAShape) {
    std::vector<DrawItem> statics(5, item(ShapeKind::Box, {}));
    std::size_t perBox = shapeMesh(ShapeKind::Box).vertices.size();
    // Room for two boxes a batch splits five as 2, 2 and 1.
    auto batches = buildStaticBatches(statics, perBox * 2);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].vertices.size(), perBox * 2);
    EXPECT_EQ(batches[2].vertices.size(), perBox);
}

// Small props come first, one batch for each patch of floor with a sphere
// around it, so a far patch can be left out; big shapes are never props.
TEST(StaticBatches, PropsAreBatchedByPatch) {
    // In order: a prop, the floor, a second prop in the first one's patch, a prop more than three
    // patches away, and a translucent shape as small as the props.
    std::vector<DrawItem> statics = {item(ShapeKind::Box, {1, 0, 1}, 1, {0.3f, 0.3f, 0.3f}),
                                     item(ShapeKind::Box, {0, 0, 0}, 1, {10, 0.1f, 10}),
                                     item(ShapeKind::Sphere, {2, 0, 3}, 1, {0.5f, 0.5f, 0.5f}),
                                     item(ShapeKind::Box, {kPropPatch * 3 + 1, 0, 1}, 1, {0.3f, 0.3f, 0.3f}),
                                     item(ShapeKind::Box, {1, 0, 1}, 0.5f, {0.3f, 0.3f, 0.3f})};
    auto batches = buildStaticBatches(statics);
    ASSERT_EQ(batches.size(), 4u);
    EXPECT_TRUE(batches[0].props);
    EXPECT_EQ(batches[0].vertices.size(), 3 * (triangles(ShapeKind::Box) + triangles(ShapeKind::Sphere)));
    // The sphere must hold every vertex, not just the shapes' centres, or a patch could be left
    // out while an edge of it is still in view.
    for (const BatchVertex& v : batches[0].vertices)
        EXPECT_LE(length(v.position - batches[0].centre), batches[0].radius + 1e-4f);
    EXPECT_TRUE(batches[1].props);
    // This patch holds a single box, so its centre is the box's own.
    EXPECT_NEAR(batches[1].centre.x, kPropPatch * 3 + 1, 1e-4f);
    EXPECT_FALSE(batches[2].props);  // the floor
    EXPECT_TRUE(batches[3].translucent);
    EXPECT_FALSE(batches[3].props);  // see-through shapes keep their order, small or not
}

TEST(StaticBatches, MirroredShapesStillFaceOutwards) {
    // One negative axis turns the winding round, so the builder has to reverse each triangle's
    // order to keep its front outside.
    DrawItem d = item(ShapeKind::Box, {3, 0, 0}, 1, {-1, 1, 1});
    ASSERT_TRUE(isMirrored(d.model));
    auto batches = buildStaticBatches({d});
    const auto& v = batches.at(0).vertices;
    for (std::size_t i = 0; i < v.size(); i += 3) {
        // The normal comes from the vertex order alone. A box is convex, so a triangle faces
        // outwards when its normal points the same way as the line from the box's centre to the
        // triangle's centroid.
        Vec3 n = cross(v[i + 1].position - v[i].position, v[i + 2].position - v[i].position);
        Vec3 centroid = (v[i].position + v[i + 1].position + v[i + 2].position) / 3.0f;
        EXPECT_GT(dot(n, centroid - Vec3{3, 0, 0}), 0) << "triangle " << i / 3;
    }
}

TEST(InstanceGroups, OneGroupPerKindOpaqueFirstMirroredApart) {
    // The translucent sphere comes first here but last in the result, and the cone with alpha 0
    // must not raise the cone count to 2.
    std::vector<DrawItem> dynamics = {item(ShapeKind::Sphere, {}, 0.5f), item(ShapeKind::Box, {}),
                                      item(ShapeKind::Box, {1, 0, 0}),   item(ShapeKind::Cone, {}),
                                      item(ShapeKind::Box, {}, 1, {1, -1, 1}), item(ShapeKind::Cone, {}, 0)};
    std::vector<InstanceGroup> groups;
    groupInstances(dynamics, groups);
    struct Want {
        ShapeKind shape;
        bool translucent, mirrored;
        std::size_t count;
    };
    // The mirrored box has its own group because instances share one mesh, whose winding cannot be
    // reversed for just one of them.
    const Want want[] = {{ShapeKind::Box, false, false, 2},
                         {ShapeKind::Box, false, true, 1},
                         {ShapeKind::Cone, false, false, 1},
                         {ShapeKind::Sphere, true, false, 1}};
    ASSERT_EQ(groups.size(), std::size(want));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(groups[i].shape, want[i].shape);
        EXPECT_EQ(groups[i].translucent, want[i].translucent);
        EXPECT_EQ(groups[i].mirrored, want[i].mirrored);
        EXPECT_EQ(groups[i].instances.size(), want[i].count);
    }
    // Reused next frame: last frame's instances are gone.
    groupInstances({item(ShapeKind::Box, {})}, groups);
    // Four groups shrink to one, and its count is 1 rather than 3, so neither old groups nor old
    // instances are carried over.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].instances.size(), 1u);
}
