// Shape sets: several parts drawn on one object, each placed in the object's
// space, static ones batched like static MeshShapes.
#include <gtest/gtest.h>

#include "engine/render/render_world.h"
#include "support/test_runtime.h"

using engine::Mat4;
using engine::RenderWorld;
using engine::ShapeKind;
using engine::Vec3;

namespace {

// Transforms p as a point, with the translation column added. The bottom row is not read, which is
// enough for model matrices because they carry no perspective.
Vec3 placed(const Mat4& m, Vec3 p) {
    return {m.m[0][0] * p.x + m.m[1][0] * p.y + m.m[2][0] * p.z + m.m[3][0],
            m.m[0][1] * p.x + m.m[1][1] * p.y + m.m[2][1] * p.z + m.m[3][1],
            m.m[0][2] * p.x + m.m[1][2] * p.y + m.m[2][2] * p.z + m.m[3][2]};
}

void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class ShapeSetTest : public test::RuntimeTest {
protected:
    // Table has two moving parts and stands at x = 10, so a part placed without its object's
    // position would be 10 off. House is the static set.
    void SetUp() override {
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [
          { "name": "Table", "position": [10, 0, 0], "components": [ { "class": "ShapeSet", "parts": [
              { "size": [2, 0.1, 1], "position": [0, 1, 0], "color": "#aa7744" },
              { "shape": "cylinder", "size": [0.1, 1, 0.1], "position": [0.9, 0.5, 0], "rotation": [0, 0, 90] } ] } ] },
          { "name": "House", "components": [ { "class": "ShapeSet", "isStatic": true, "parts": [ { "size": [4, 3, 4] } ] } ] }
        ] })");
        load("Main");
    }
    // Gathers again on each call, so a check made after a change to the scene sees that change.
    const engine::RenderView& view() { return rt->system<RenderWorld>().gather(16.0f / 9); }
};

TEST_F(ShapeSetTest, EachPartIsDrawnWhereItStandsOnItsObject) {
    const auto& v = view();
    ASSERT_EQ(v.dynamics.size(), 2u);
    ASSERT_EQ(v.statics.size(), 1u);
    const auto& top = v.dynamics[0];
    EXPECT_EQ(top.shape, ShapeKind::Box);
    EXPECT_FLOAT_EQ(top.color.r, 0xaa / 255.0f);
    // The unit box's corner is scaled by the part's size, then moved by the part and by the table:
    // x is 0.5 * 2 + 10 = 11, y is 0.5 * 0.1 + 1 = 1.05.
    expectNear(placed(top.model, {0.5f, 0.5f, 0.5f}), {11, 1.05f, 0.5f});  // a corner of the top
    // The leg lies along x: turned a quarter round z, its length runs sideways.
    const auto& leg = v.dynamics[1];
    EXPECT_EQ(leg.shape, ShapeKind::Cylinder);
    // The cylinder's top (0, 0.5, 0) turns to (-0.5, 0, 0), and 10 + 0.9 - 0.5 gives 10.4. Moving
    // before turning would give another place.
    expectNear(placed(leg.model, {0, 0.5f, 0}), {10.4f, 0.5f, 0});

    // Moved with its object; hidden with it.
    find("Main/Table").setPosition({0, 0, 5});
    expectNear(placed(view().dynamics[0].model, {0, 0, 0}), {0, 1, 5});
    find("Main/Table").setActive(false);
    EXPECT_TRUE(view().dynamics.empty());
}

TEST_F(ShapeSetTest, AStaticSetIsGatheredAgainOnlyWhenTheSetOfStaticsChanges) {
    // A copy of the number, because later calls to view() refill what they return.
    const std::uint64_t first = view().staticRevision;
    EXPECT_EQ(view().staticRevision, first);
    find("Main/House").setActive(false);
    EXPECT_TRUE(view().statics.empty());
    EXPECT_GT(view().staticRevision, first);
    find("Main/House").setActive(true);
    EXPECT_EQ(view().statics.size(), 1u);
}

}  // namespace
