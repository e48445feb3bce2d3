// The orbit camera: keeps its distance and height from a moving target, looks at
// it, turns at its speed from where it stood, and reports a missing target once.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/motion/orbit_camera.h"
#include "engine/motion/path_mover.h"
#include "engine/ui/button.h"
#include "support/test_runtime.h"

using engine::Object;
using engine::OrbitCamera;
using engine::Vec3;

namespace {

class OrbitCameraTest : public test::RuntimeTest {
protected:
    void SetUp() override {
        writeFile("Main.scene", R"({ "objects": [
          { "name": "Father", "components": [ { "class": "PathMover", "speed": 3,
              "points": [[0, 0, 0], [0, 0, 50], [30, 0, 50]] } ] },
          { "name": "Rig", "position": [5, 0, 0], "components": [ { "class": "OrbitCamera", "enabled": false,
              "target": "Father", "distance": 4, "height": 1.5, "speed": 45 } ] },
          { "name": "Show", "components": [ { "class": "Button", "onClick": [
              { "on": "Rig", "call": "OrbitCamera.SetEnabled", "arg": true } ] } ] } ] })");
        load("Main");
    }
    OrbitCamera& camera() { return *find("Main/Rig").get<OrbitCamera>(); }
    Object& father() { return find("Main/Father"); }
};

TEST_F(OrbitCameraTest, KeepsItsDistanceAndLooksAtAMovingTarget) {
    father().get<engine::PathMover>()->start();
    frames(10);
    EXPECT_EQ(find("Main/Rig").position(), (Vec3{5, 0, 0}));  // disabled: stays where it was put

    find("Main/Show").get<engine::Button>()->click();  // enabled by a scene event
    ASSERT_TRUE(camera().enabled());
    for (int i = 0; i < 600; ++i) {  // ten seconds, round the corner of the path
        frames(1);
        Vec3 cam = camera().object().position();
        Vec3 off = cam - father().position();
        ASSERT_NEAR(std::sqrt(off.x * off.x + off.z * off.z), 4.0f, 1e-3f) << "frame " << i;
        ASSERT_NEAR(off.y, 1.5f, 1e-4f);
        Vec3 toTarget = engine::normalize(father().position() - cam);
        ASSERT_NEAR(engine::dot(camera().object().forward(), toTarget), 1.0f, 1e-4f);
    }
}

TEST_F(OrbitCameraTest, TurnsAtItsSpeedFromWhereItStoodAndStopsWithTime) {
    camera().setEnabled(true);
    frames(1);
    // The rig stood on the +x side: bearing 90, one frame of 45 degrees a second on.
    EXPECT_NEAR(camera().bearing(), 90.0f + 45.0f / 60.0f, 1e-3f);
    seconds(2);
    EXPECT_NEAR(camera().bearing(), 180.0f + 45.0f / 60.0f, 1e-2f);

    rt->setTimeScale(0);
    float held = camera().bearing();
    seconds(1);
    EXPECT_FLOAT_EQ(camera().bearing(), held);
    rt->setTimeScale(1);

    camera().setEnabled(false);
    Vec3 where = camera().object().position();
    seconds(1);
    EXPECT_EQ(camera().object().position(), where);
}

TEST_F(OrbitCameraTest, MissingTargetIsReportedOnceAndTheCameraStays) {
    camera().target = nullptr;
    camera().setEnabled(true);
    seconds(1);
    int reports = 0;
    for (const auto& l : log.lines) reports += l.find("OrbitCamera on Main/Rig: has no target") != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(camera().object().position(), (Vec3{5, 0, 0}));
}

}  // namespace
