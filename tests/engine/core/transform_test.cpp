// World transforms through parents: moved objects, stale children, reparenting;
// each case headless (matrices worked out when asked) and drawn (a render step
// attached: a moved object's matrix at once, the rest before rendering).
#include <gtest/gtest.h>

#include "support/test_runtime.h"

using engine::Object;
using engine::Quat;
using engine::Vec3;

namespace {

class Transforms : public test::RuntimeTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        if (GetParam()) rt->addRenderStep([] {});
        writeFile("Main.scene", R"({ "objects": [
          { "name": "Parent", "position": [10, 0, 0], "rotation": [0, 90, 0], "scale": 2,
            "children": [ { "name": "Child", "position": [0, 0, 1],
                            "children": [ { "name": "Grandchild", "position": [1, 0, 0] } ] } ] } ] })");
        load("Main");
    }
};

void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_P(Transforms, WorldFollowsParentsThroughEveryChange) {
    Object& parent = find("Main/Parent");
    Object& child = find("Main/Parent/Child");
    Object& grand = find("Main/Parent/Child/Grandchild");
    // Yaw 90 turns +z into +x; scale 2 doubles the offset.
    expectNear(child.position(), {12, 0, 0});
    expectNear(grand.position(), {12, 0, -2});
    expectNear(child.forward(), {1, 0, 0});

    parent.setLocalPosition({0, 1, 0});
    expectNear(grand.position(), {2, 1, -2});
    parent.setLocalRotation(Quat{});
    parent.setLocalScale(Vec3::one());
    expectNear(child.position(), {0, 1, 1});
    expectNear(grand.position(), {1, 1, 1});
    frames(1);  // the pass before rendering leaves everything current
    expectNear(grand.worldMatrix().translation(), {1, 1, 1});

    grand.setPosition({5, 5, 5});
    expectNear(grand.localPosition(), {5, 4, 4});
    child.translate({0, 0, 1});
    expectNear(grand.position(), {5, 5, 6});
}

TEST_P(Transforms, AMovingRootKeepsItsTurnForItsChildren) {
    Object& root = rt->createObject("Root");
    Object& child = rt->createObject("Child", &root);
    child.setLocalPosition({0, 0, 1});
    root.setLocalEulerAngles({0, 90, 0});
    frames(1);
    for (int i = 0; i < 3; ++i) {
        root.translate({0, 0, 1});  // along its own forward, +x
        frames(1);
    }
    expectNear(root.position(), {3, 0, 0});
    expectNear(child.position(), {4, 0, 0});
    // Out from under it and back: the child's own columns are worked out again.
    child.setParent(nullptr, true);
    child.translate({0, 0, 1});
    expectNear(child.position(), {5, 0, 0});
    child.setParent(&root, true);
    root.translate({0, 0, 1});
    expectNear(child.position(), {6, 0, 0});
    expectNear(child.forward(), {1, 0, 0});
}

TEST_P(Transforms, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
    Object& child = find("Main/Parent/Child");
    Vec3 before = child.position();
    child.setParent(nullptr, true);
    expectNear(child.position(), before);
    EXPECT_EQ(child.path(), "Main/Child");
    child.setParent(&find("Main/Parent"), false);  // local (12, 0, 0) kept: turned and doubled
    expectNear(child.position(), {10, 0, -24});
    EXPECT_EQ(find("Main/Parent").childCount(), 1u);
    EXPECT_THROW(find("Main/Parent").setParent(&child), std::invalid_argument);
}

TEST_P(Transforms, EulerAnglesRoundTrip) {
    Object& o = rt->createObject("O");
    o.setEulerAngles({10, 20, 30});
    Vec3 e = o.eulerAngles();
    expectNear(e, {10, 20, 30});
}

INSTANTIATE_TEST_SUITE_P(HeadlessAndDrawn, Transforms, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Drawn" : "Headless"; });

}  // namespace
