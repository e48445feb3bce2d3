// The player's walking by keys and by the on-screen stick: analog speed, the
// direction relative to the follow camera, keys and stick together, and the
// body stopped by a wall it slides along.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Scripts/Tamsel_PlayerMovement.h"
#include "engine/input.h"
#include "engine/ui/thumb_stick.h"
#include "support/test_runtime.h"

using engine::Key;
using engine::Vec2;
using engine::Vec3;

namespace {

struct WalkCase {
    const char* what;
    Vec3 cameraOffset;
    std::vector<Key> keys;
    Vec2 stick;
    Vec3 moved;  // after one second at speed 2
};

// Test names show what each case walks.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.what; }

class Walking : public test::RuntimeTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(Walking, OneSecond) {
    const WalkCase& c = GetParam();
    auto v3 = [](Vec3 v) {
        return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
    };
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Floor", "components": [ { "class": "NavArea", "size": [40, 0, 40] } ] },
      { "name": "Camera" },
      { "name": "Player", "components": [ { "class": "Tamsel_PlayerMovement", "speed": 2, "followCamera": "/Camera",
          "stick": "/Ui/Stick", "cameraOffset": )" + v3(c.cameraOffset) + R"( } ] },
      { "name": "Ui", "components": [ { "class": "UiRoot" } ], "children": [
        { "name": "Stick", "components": [ { "class": "RectLayout" }, { "class": "ThumbStick", "deadZone": 0.1 } ] } ] } ] })");
    load("Main");
    for (Key k : c.keys) rt->input().pressKey(k);
    if (c.stick.x != 0 || c.stick.y != 0) find("Main/Ui/Stick").get<engine::ThumbStick>()->holdAt(c.stick);
    seconds(1);
    Vec3 at = find("Main/Player").position();
    EXPECT_NEAR(at.x, c.moved.x, 0.05f) << c.what;
    EXPECT_NEAR(at.z, c.moved.z, 0.05f) << c.what;
    Vec3 cam = find("Main/Camera").position();
    EXPECT_NEAR(cam.x, at.x + c.cameraOffset.x, 1e-4f) << c.what;
}

const Vec3 kBehind{0, 7, -6};  // the camera behind the player, looking along +Z
const Vec3 kEast{6, 7, 0};     // the camera east of the player, looking west

INSTANTIATE_TEST_SUITE_P(
    Cases, Walking,
    ::testing::Values(WalkCase{"W walks forward at full speed", kBehind, {Key::W}, {}, {0, 0, 2}},
                      WalkCase{"W and D together are no faster", kBehind, {Key::W, Key::D}, {}, {1.4142f, 0, 1.4142f}},
                      WalkCase{"the stick half right walks at half speed", kBehind, {}, {0.5f, 0}, {1, 0, 0}},
                      WalkCase{"the stick back and left", kBehind, {}, {-0.6f, -0.8f}, {-1.2f, 0, -1.6f}},
                      WalkCase{"keys and stick add up to full speed at most", kBehind, {Key::Up}, {0, 1}, {0, 0, 2}},
                      WalkCase{"forward is away from the camera", kEast, {}, {0, 1}, {-2, 0, 0}},
                      WalkCase{"right is the camera's right", kEast, {Key::D}, {}, {0, 0, 2}}));

class Walls : public test::RuntimeTest {};

TEST_F(Walls, StopTheBodyAtItsRadiusAndTheRigSlidesAlongThem) {
    // A wall across the way at z = 1 (near face 0.9), the camera behind.
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Wall", "position": [0, 1, 1], "components": [ { "class": "NavBlocker", "size": [20, 2, 0.2] } ] },
      { "name": "Player", "components": [ { "class": "Tamsel_PlayerMovement", "speed": 2, "radius": 0.4,
          "cameraOffset": [0, 7, -6] } ] } ] })");
    load("Main");
    rt->input().pressKey(Key::W);
    rt->input().pressKey(Key::D);
    seconds(1);
    const Vec3 at = find("Main/Player").position();
    EXPECT_NEAR(at.z, 0.5f, 1e-3f);
    EXPECT_NEAR(at.x, 1.4142f, 0.05f) << "the part along the wall walks on at its speed";
}

}  // namespace
