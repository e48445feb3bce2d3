// What a renderer is handed: the active camera and its matrices, the shapes to
// draw and the lights.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/render_world.h"
#include "support/test_runtime.h"

using engine::CameraView;
using engine::Mat4;
using engine::RenderWorld;
using engine::Vec3;

namespace {

// A point after the view and projection matrices but before the divide by w. The raw w is kept
// because its sign tells front from behind, which the divided values no longer show.
struct Clip {
    float x, y, z, w;
};

// Mat4 is indexed column first, so m.m[3] is the translation column. It is added unscaled, which
// treats p as a point with w = 1 rather than as a direction.
Clip toClip(const Mat4& m, Vec3 p) {
    Clip c{};
    float* out[4] = {&c.x, &c.y, &c.z, &c.w};
    for (int r = 0; r < 4; ++r) *out[r] = m.m[0][r] * p.x + m.m[1][r] * p.y + m.m[2][r] * p.z + m.m[3][r];
    return c;
}

// Compares against w instead of dividing, so w = 0 needs no special case. The w > 0 test comes
// first because a point behind the camera has a negative w. Depth is bounded by -w and w like x
// and y, which fits the near plane landing on -1.
bool insideClip(Clip c) {
    return c.w > 0 && std::abs(c.x) <= c.w && std::abs(c.y) <= c.w && std::abs(c.z) <= c.w;
}

// Each test writes its own Main.scene and reads the answers from the runtime's RenderWorld. The
// scene folder, the runtime and the log come from RuntimeTest.
class RenderWorldTest : public test::RuntimeTest {
protected:
    RenderWorld& world() { return rt->system<RenderWorld>(); }
    CameraView* camera(const char* path) { return find(path).get<CameraView>(); }
};

TEST_F(RenderWorldTest, ActiveCameraIsTheLiveOneWithTheHighestPriorityThenTheLatest) {
    // Low has the default priority and is live from the start. Hidden ties with High but is
    // inactive, and Off has the highest number but is disabled, so neither may win at first.
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Low", "components": [ { "class": "CameraView" } ] },
      { "name": "High", "components": [ { "class": "CameraView", "priority": 5 } ] },
      { "name": "Hidden", "active": false, "components": [ { "class": "CameraView", "priority": 5 } ] },
      { "name": "Off", "components": [ { "class": "CameraView", "priority": 9, "enabled": false } ] }
    ] })");
    load("Main");
    EXPECT_EQ(world().activeCamera(), camera("Main/High"));

    // Priority 9 beats 5 as soon as the component is enabled, and High returns once it is
    // disabled. No frame is run in between, so the choice has to follow the change at once.
    camera("Main/Off")->setEnabled(true);
    EXPECT_EQ(world().activeCamera(), camera("Main/Off"));
    camera("Main/Off")->setEnabled(false);
    EXPECT_EQ(world().activeCamera(), camera("Main/High"));

    // Equal priority: the one shown last takes over, and gives back when hidden.
    find("Main/Hidden").setActive(true);
    EXPECT_EQ(world().activeCamera(), camera("Main/Hidden"));
    // The gathered view has to name the same camera as activeCamera(), compared here by handle id.
    EXPECT_EQ(world().gather(1.5f).camera.id, camera("Main/Hidden")->handleId());
    find("Main/Hidden").setActive(false);
    EXPECT_EQ(world().activeCamera(), camera("Main/High"));

    // With High gone, Low is the only live camera left: Hidden was switched off again and Off is
    // still disabled. Destroying Low then leaves none, although two cameras still exist in the
    // scene.
    rt->destroy(find("Main/High"));
    EXPECT_EQ(world().activeCamera(), camera("Main/Low"));
    rt->destroy(find("Main/Low"));
    EXPECT_EQ(world().activeCamera(), nullptr);
    // Without a camera gather() still returns a view. Callers tell by hasCamera, not by an
    // exception.
    EXPECT_FALSE(world().gather(1.5f).hasCamera);
}

TEST_F(RenderWorldTest, ViewAndProjectionPutWhatIsInFrontIntoClipSpace) {
    engine::Object& eye = rt->createObject("Eye");
    auto* cam = eye.add<CameraView>();
    // The distances probed below are chosen around these planes: 0.25 is too near, 0.5 is on the
    // near plane, 2 and 10 are between, 50 is on the far plane and 60 is beyond.
    cam->nearPlane = 0.5f;
    cam->farPlane = 50;
    struct Case {
        const char* name;
        Vec3 position, euler;
        float scale;
    };
    // The last case scales the object by 3 and expects the same numbers as the others. A view
    // matrix that took the scale in would shift the depths, so 0.5 and 50 would no longer land on
    // the planes.
    const Case cases[] = {
        {"looking along +Z", {1, 2, -5}, {0, 0, 0}, 1},
        {"turned to +X", {0, 0, 0}, {0, 90, 0}, 1},
        {"looking down, scaled object", {0, 10, 0}, {60, -30, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eye.setPosition(c.position);
        eye.setEulerAngles(c.euler);
        eye.setLocalScale(Vec3::one() * c.scale);
        // The view matrix stands on the right because toClip multiplies column vectors: the point
        // goes into camera space first and is projected second.
        const Mat4 vp = cam->projectionMatrix(16.0f / 9.0f) * cam->viewMatrix();
        const Vec3 at = eye.position(), fwd = eye.forward(), right = eye.right(), up = eye.up();

        const Clip ahead = toClip(vp, at + fwd * 10);
        // An ASSERT, since the divisions by w below make sense only when w is positive.
        ASSERT_TRUE(insideClip(ahead));
        EXPECT_NEAR(ahead.x / ahead.w, 0, 1e-4f);
        EXPECT_NEAR(ahead.y / ahead.w, 0, 1e-4f);
        // Right stays right, up stays up, and nearer is smaller depth.
        const Clip r = toClip(vp, at + fwd * 10 + right * 2), u = toClip(vp, at + fwd * 10 + up * 2);
        EXPECT_TRUE(insideClip(r));
        // The bound of 0.05 asks for a clear offset to the correct side, so a mirrored axis or one
        // squashed to nothing fails, while the exact size is left to the field of view.
        EXPECT_GT(r.x / r.w, 0.05f);
        EXPECT_GT(u.y / u.w, 0.05f);
        const Clip nearer = toClip(vp, at + fwd * 2);
        EXPECT_LT(nearer.z / nearer.w, ahead.z / ahead.w);
        // Behind, closer than the near plane, beyond the far plane: outside.
        EXPECT_LT(toClip(vp, at - fwd * 10).w, 0);
        EXPECT_FALSE(insideClip(toClip(vp, at + fwd * 0.25f)));
        EXPECT_FALSE(insideClip(toClip(vp, at + fwd * 60)));
        // The near and far planes land on -1 and 1.
        const Clip n = toClip(vp, at + fwd * 0.5f), f = toClip(vp, at + fwd * 50);
        EXPECT_NEAR(n.z / n.w, -1, 1e-3f);
        EXPECT_NEAR(f.z / f.w, 1, 1e-3f);
    }
}

// The camera must keep 24 units of width in sight 20 units ahead. At a vertical field of view of
// 50 degrees, half the height there is 20 * tan(25) = 9.326, so the aspect must be at least 12 /
// 9.326 = 1.2867. The case at 1.2869 lies just above that and must not move the camera. The square
// screen needs a distance of 12 / tan(25) = 25.73, a step back of about 5.73.
TEST_F(RenderWorldTest, ACameraKeepingAWidthBacksAwayOnlyOnScreensTooNarrowForIt) {
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Eye", "position": [0, 20, -10], "rotation": [60, 0, 0], "components": [
          { "class": "CameraView", "fieldOfView": 50, "keepWidth": 24, "keepDistance": 20 } ] } ] })");
    load("Main");
    CameraView& cam = *camera("Main/Eye");
    // Copies of the object's own place and axes. The step back must appear only in the gathered
    // view, so these stay the reference for all four cases.
    const Vec3 at = find("Main/Eye").position(), fwd = find("Main/Eye").forward(), right = find("Main/Eye").right();
    // The middle of the kept width: as far ahead as the scene's keepDistance.
    const Vec3 aim = at + fwd * 20;
    struct Case {
        const char* name;
        float aspect;
        bool backs;
    };
    const Case cases[] = {{"wide", 16.0f / 9.0f, false}, {"just wide enough", 1.2869f, false},
                          {"phone upright", 390.0f / 844.0f, true}, {"square", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::RenderView& v = world().gather(c.aspect);
        const Vec3 from = v.camera.position;
        // Compared exactly: on a wide enough screen the position must be the object's own, not one
        // that is merely close to it.
        EXPECT_EQ(from != at, c.backs);
        // Straight back along the view: what was in the middle stays there.
        EXPECT_NEAR(length(cross(from - at, fwd)), 0, 1e-3f);
        const Clip mid = toClip(v.camera.viewProjection, aim);
        EXPECT_NEAR(mid.x / mid.w, 0, 1e-4f);
        EXPECT_NEAR(mid.y / mid.w, 0, 1e-4f);
        // Both ends of the width stay in sight; backed away, they touch the sides.
        const Clip edge = toClip(v.camera.viewProjection, aim + right * 12);
        EXPECT_LE(edge.x / edge.w, 1 + 1e-4f);
        if (c.backs) {
            EXPECT_NEAR(edge.x / edge.w, 1, 1e-3f);
        }
        // The left end is probed at 11.9 instead of 12, because in the cases that back away 12
        // lies on the border itself, where rounding would decide.
        EXPECT_TRUE(insideClip(toClip(v.camera.viewProjection, aim - right * 11.9f)));
    }
    // Nothing to keep, or numbers that make no sense: the camera stays put.
    cam.keepWidth = 0;
    // An aspect of 0.3 is narrower than any case above, so a width of 24 would have moved the
    // camera far back. A width of 0 turns the rule off.
    EXPECT_EQ(world().gather(0.3f).camera.position, at);
    cam.keepWidth = -5;
    std::string why;
    // The bad width is reported through settingsValid, and viewPosition then answers as if there
    // were no width to keep. An aspect of 0 is treated differently: it throws.
    EXPECT_FALSE(cam.settingsValid(&why));
    EXPECT_EQ(why, "keepWidth must be 0 or more");
    EXPECT_EQ(cam.viewPosition(0.3f), at);
    EXPECT_THROW(cam.viewPosition(0), std::invalid_argument);
}

TEST_F(RenderWorldTest, HighlightsAreBoxedOnScreenOnlyUnderAFilterAndInSight) {
    // Baby is the only highlight that should come through. Behind stands at z -12, in back of the
    // eye at -10. Aside is 100 to the side at a depth of 10, where the view reaches only 10.
    // Vanished is inactive.
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Eye", "position": [0, 0, -10], "components": [ { "class": "CameraView", "fieldOfView": 90 } ] },
      { "name": "Look", "components": [ { "class": "ScreenFilter" } ] },
      { "name": "Baby", "position": [2, 0, 0], "scale": 2, "components": [
          { "class": "FilterHighlight", "size": [1, 2, 1], "center": [0, 0.5, 0], "strength": 7 } ] },
      { "name": "Behind", "position": [0, 0, -12], "components": [ { "class": "FilterHighlight" } ] },
      { "name": "Aside", "position": [100, 0, 0], "components": [ { "class": "FilterHighlight" } ] },
      { "name": "Vanished", "active": false, "components": [ { "class": "FilterHighlight" } ] }
    ] })");
    load("Main");
    // At 90 degrees and an aspect of 1, the view is as wide and high to each side as it is deep,
    // so a point's screen place is 0.5 + 0.5 * x / depth.
    const engine::RenderView& v = world().gather(1);
    ASSERT_EQ(v.highlights.size(), 1u);
    // Scaled 2: a 2 x 4 x 2 box, x 1..3, y -1..3, z -1..1, seen at 90 degrees
    // from 9 (its near face) to 11 (its far face) ahead.
    const engine::ScreenBox& b = v.highlights[0];
    // Each side of the box comes from the corner that reaches furthest out. For the left side, x =
    // 1 lies nearer the middle on the far face: 0.5 + 0.5 / 11 = 0.545. The right side takes x = 3
    // on the near face: 0.5 + 1.5 / 9 = 0.667. Both y limits come from the near face, since -1 and
    // 3 lie on opposite sides of the middle.
    EXPECT_NEAR(b.x0, 0.5f + 0.5f * 1 / 11.0f, 1e-4f);
    EXPECT_NEAR(b.x1, 0.5f + 0.5f * 3 / 9.0f, 1e-4f);
    EXPECT_NEAR(b.y0, 0.5f - 0.5f * 1 / 9.0f, 1e-4f);
    EXPECT_NEAR(b.y1, 0.5f + 0.5f * 3 / 9.0f, 1e-4f);
    EXPECT_EQ(b.strength, 1);  // brought into range
    // Baby is still in view. Only the filter has gone, and that alone empties the list.
    find("Main/Look").setActive(false);
    EXPECT_TRUE(world().gather(1).highlights.empty());
}

TEST_F(RenderWorldTest, ListsLiveShapesWithTheirMatricesAndSkipsTheRest) {
    // Floor is the static shape and Ball the dynamic one. The other three are left out for
    // different reasons: Gone is inactive itself, Kid has an inactive parent, and Off has a
    // disabled component.
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Floor", "position": [0, -1, 0], "components": [
          { "class": "MeshShape", "shape": "plane", "size": [10, 1, 8], "isStatic": true } ] },
      { "name": "Ball", "position": [1, 2, 3], "scale": 2, "components": [
          { "class": "MeshShape", "shape": "sphere", "size": [0.5, 0.5, 0.5], "color": [1, 0, 0, 1] } ] },
      { "name": "Gone", "active": false, "components": [ { "class": "MeshShape" } ] },
      { "name": "Parent", "active": false, "children": [
          { "name": "Kid", "components": [ { "class": "MeshShape", "shape": "cone" } ] } ] },
      { "name": "Off", "components": [ { "class": "MeshShape", "enabled": false } ] }
    ] })");
    load("Main");
    const engine::RenderView& v = world().gather(1);
    ASSERT_EQ(v.dynamics.size(), 1u);
    ASSERT_EQ(v.statics.size(), 1u);
    const engine::DrawItem& ball = v.dynamics[0];
    EXPECT_EQ(ball.shape, engine::ShapeKind::Sphere);
    EXPECT_EQ(ball.color, (engine::Color{1, 0, 0, 1}));
    // The unit sphere's top lands on the ball's top: 2 up, scaled 2, size 0.5.
    Vec3 top = ball.model.transformPoint({0, 0.5f, 0});
    // Worked through: 0.5 on the unit sphere, times size 0.5, times scale 2, is 0.5, plus the
    // ball's height of 2.
    EXPECT_NEAR(top.y, 2.5f, 1e-5f);
    EXPECT_EQ(ball.world.translation(), (Vec3{1, 2, 3}));
    EXPECT_EQ(v.statics[0].shape, engine::ShapeKind::Plane);

    // Shown and hidden: the inactive ones join, the statics only change revision
    // when the static set does.
    const auto revision = v.staticRevision;
    find("Main/Parent").setActive(true);
    find("Main/Off").get<engine::MeshShape>()->setEnabled(true);
    // Kid and Off join Ball after this, which makes three dynamic shapes. v is a reference to the
    // view that gather() fills again, so it shows the new lists without being fetched anew.
    rt->frame(1.0 / 60);
    world().gather(1);
    EXPECT_EQ(v.dynamics.size(), 3u);
    EXPECT_EQ(v.staticRevision, revision);
    find("Main/Floor").setActive(false);
    world().gather(1);
    EXPECT_TRUE(v.statics.empty());
    // Exactly one step for one change, although several gathers have run since the revision was
    // read.
    EXPECT_EQ(v.staticRevision, revision + 1);
    // A flipped flag moves a shape between the lists.
    find("Main/Ball").get<engine::MeshShape>()->isStatic = true;
    // Ball has left the dynamics, so Kid and Off are the two that remain there.
    world().gather(1);
    EXPECT_EQ(v.statics.size(), 1u);
    EXPECT_EQ(v.dynamics.size(), 2u);
    rt->destroy(find("Main/Ball"));
    world().gather(1);
    EXPECT_TRUE(v.statics.empty());
    // Floor and Gone still exist but are inactive, so only Kid and Off are counted.
    EXPECT_EQ(world().meshCount(), 2u);
}

TEST_F(RenderWorldTest, LightsAreSummedAndAimedByTheirObjects) {
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Sky", "components": [ { "class": "LightEmitter", "kind": "ambient", "color": [0.2, 0.2, 0.4, 1] } ] },
      { "name": "Fill", "components": [ { "class": "LightEmitter", "kind": "ambient", "intensity": 0.5 } ] },
      { "name": "Sun", "rotation": [90, 0, 0], "components": [
          { "class": "LightEmitter", "color": [1, 0.9, 0.8, 1], "intensity": 2 } ] }
    ] })");
    load("Main");
    // A scene with a mistake in it would show up here as a log line. The streamed text is
    // evaluated only when the check fails, so front() is not called on an empty list.
    ASSERT_TRUE(log.lines.empty()) << log.lines.front();
    const engine::RenderView& v = world().gather(1);
    // Ambient lights add up, each colour times its intensity: red is 0.2 + 1 * 0.5 = 0.7 and blue
    // is 0.4 + 0.5 = 0.9. Fill gives no colour and counts as white.
    EXPECT_NEAR(v.ambient.r, 0.7f, 1e-5f);
    EXPECT_NEAR(v.ambient.b, 0.9f, 1e-5f);
    // Sun names no kind and lands here, while the two ambient lights do not. Its green is 0.9 * 2
    // = 1.8.
    ASSERT_EQ(v.sunLights.size(), 1u);
    EXPECT_NEAR(v.sunLights[0].direction.y, -1, 1e-5f);  // pitched 90: shining straight down
    EXPECT_NEAR(v.sunLights[0].color.g, 1.8f, 1e-5f);
}

TEST_F(RenderWorldTest, BadSceneValuesAreNamedOrReplaced) {
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Thing", "components": [ { "class": "MeshShape", "shape": "teapot" } ] } ] })");
    // A load request is carried out by the next frame, so the error can be logged only after
    // frame() has run.
    rt->loadScene("Main");
    rt->frame(1.0 / 60);
    EXPECT_TRUE(log.contains("Main.scene: object Thing, field MeshShape.shape: unknown shape \"teapot\""))
        << (log.lines.empty() ? "" : log.lines.back());

    // A camera whose numbers make no perspective: one error, drawn with the defaults.
    auto* cam = rt->createObject("Eye").add<CameraView>();
    // The near plane lies beyond the far one, which no projection can be made from.
    cam->nearPlane = 10;
    cam->farPlane = 1;
    // Gathered twice on purpose: the error count below must still be one, so a bad camera does not
    // fill the log frame after frame.
    world().gather(1);
    const engine::RenderView& v = world().gather(1);
    ASSERT_TRUE(v.hasCamera);
    // Eye was created without a position or rotation, so a point 5 along +Z is straight ahead of
    // it and inside the default planes.
    EXPECT_TRUE(insideClip(toClip(v.camera.viewProjection, {0, 0, 5})));
    int lines = 0;
    for (const auto& l : log.lines)
        if (l.find("CameraView on") != std::string::npos && l.find("farPlane") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
    // An aspect of 0 is the caller's mistake rather than the scene's, so it throws instead of
    // being replaced by a default.
    EXPECT_THROW(world().gather(0), std::invalid_argument);
}

}  // namespace
