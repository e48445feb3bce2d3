// Rotate: a spin about the object's own axes in degrees per second of game time.
#include <gtest/gtest.h>

#include "engine/math.h"
#include "support/test_runtime.h"

namespace {

class Spin : public test::RuntimeTest {
protected:
    void SetUp() override {
        // Turned a quarter about y first, so its own x axis is not the world's.
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [
          { "name": "Coin", "rotation": [0, 90, 0], "components": [ { "class": "Rotate", "X": 90 } ] } ] })");
        load("Main");
    }
    void expectNear(engine::Vec3 a, engine::Vec3 b) {
        EXPECT_NEAR(a.x, b.x, 1e-3f);
        EXPECT_NEAR(a.y, b.y, 1e-3f);
        EXPECT_NEAR(a.z, b.z, 1e-3f);
    }
};

TEST_F(Spin, AQuarterTurnASecondAboutItsOwnXAxis) {
    engine::Object& coin = find("Main/Coin");
    engine::Vec3 right = coin.right(), up = coin.up(), forward = coin.forward();
    seconds(1);
    expectNear(coin.right(), right);  // the axis it turns about stays put
    // A quarter turn about x takes up to forward, and forward to where down was.
    expectNear(coin.up(), forward);
    expectNear(coin.forward(), up * -1.0f);
    seconds(3);  // four quarters: back where it started
    expectNear(coin.up(), up);
    seconds(4 * 60);  // a long spin keeps the object's size
    expectNear(coin.worldMatrix().transformVector({0, 1, 0}), up);
}

TEST_F(Spin, StandsStillWhileTheTimeScaleIsZero) {
    engine::Object& coin = find("Main/Coin");
    engine::Quat before = coin.localRotation();
    rt->setTimeScale(0);
    seconds(2);
    EXPECT_EQ(coin.localRotation(), before);
}

}  // namespace
