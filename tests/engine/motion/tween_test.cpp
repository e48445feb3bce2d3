// Tweens: scale and jump values over game time, yoyo loops, handles, several
// tweens on one object, and the quiet end when the object goes.
#include <gtest/gtest.h>

#include <limits>

#include "engine/anim/motion_comfort.h"
#include "engine/motion/tween.h"
#include "support/test_runtime.h"

using engine::Object;
using engine::Tween;
using engine::Vec3;
namespace tween = engine::tween;

namespace {

// Compares each axis with a small tolerance, for values part way through a tween where summed
// frame times leave rounding. Where a test uses EXPECT_EQ on an end value instead, the tween must
// write its target exactly, not just come close.
void expectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Loads a fresh Main scene for each test. Baby and Button both begin at the origin with scale one,
// which the expected numbers below build on.
class TweenTest : public test::RuntimeTest {
protected:
    void SetUp() override {
        writeFile("Main.scene", R"({ "objects": [ { "name": "Baby" }, { "name": "Button", "scale": 1 } ] })");
        // Only written here, not loaded; the scene replacement test switches to it, and it holds
        // neither Baby nor Button.
        writeFile("Other.scene", R"({ "objects": [ { "name": "Nothing" } ] })");
        load("Main");
    }
    // Looked up by path on each call, so no reference is kept past a destroyed object or a
    // replaced scene.
    Object& baby() { return find("Main/Baby"); }
    Object& button() { return find("Main/Button"); }
};

TEST_F(TweenTest, JumpArcsAndLandsExactlyOnItsTargetAtTheEnd) {
    // The arguments after the target are arc height, number of jumps and seconds.
    Tween t = tween::jumpTo(baby(), {4, 0, 0}, 1.0f, 1, 2.0f);
    seconds(1);  // half way: over the middle at the top of the arc
    expectNear(baby().position(), {2, 1, 0});
    seconds(0.5);
    // At 1.5 of 2 s the progress p is 0.75: x = 4 * 0.75 = 3, and the arc gives 4 * p * (1 - p) =
    // 0.75 of its height of 1.
    expectNear(baby().position(), {3, 0.75f, 0});
    EXPECT_TRUE(t.active());
    seconds(0.5);
    EXPECT_EQ(baby().position(), (Vec3{4, 0, 0}));
    EXPECT_FALSE(t.active());
    EXPECT_EQ(tween::running(), 0u);
}

TEST_F(TweenTest, SeveralJumpsShareTheTime) {
    baby().setPosition({0, 2, 0});
    // Two jumps split the 2 s into arcs of 1 s, while the line to z = 8 runs evenly over the whole
    // time. At 0.5 s that is z = 2, with the arc 0.5 above the base height of 2.
    tween::jumpTo(baby(), {0, 2, 8}, 0.5f, 2, 2.0f);
    seconds(0.5);  // top of the first arc
    expectNear(baby().position(), {0, 2.5f, 2});
    seconds(0.5);  // between the arcs, on the line
    expectNear(baby().position(), {0, 2, 4});
    seconds(1);
    EXPECT_EQ(baby().position(), (Vec3{0, 2, 8}));
}

TEST_F(TweenTest, YoyoRunsToTheTargetAndBackEveryTwoLegs) {
    Tween t = tween::scaleTo(button(), 0.8f, 0.15f).loopsYoyo();
    frames(9);  // one leg of 0.15 s
    expectNear(button().localScale(), {0.8f, 0.8f, 0.8f});
    frames(9);
    expectNear(button().localScale(), Vec3::one());
    frames(4);  // linear, in the middle of the third leg's way out
    // Frames are 1/60 s, so a leg is 9 frames and 4 of them cover 4/9 of the 0.2 between 1 and
    // 0.8, giving about 0.911.
    expectNear(button().localScale(), Vec3::one() * (1.0f - 0.2f * 4.0f / 9.0f));
    seconds(10);  // endless
    EXPECT_TRUE(t.active());
    t.stop();
    // stop() leaves the value where it stands; it neither jumps to the target nor returns to the
    // start.
    Vec3 held = button().localScale();
    frames(5);
    EXPECT_EQ(button().localScale(), held);
    EXPECT_FALSE(t.active());
}

TEST_F(TweenTest, EaseShapesTheWayButNotTheEnds) {
    // The ease is set on the handle after the tween is made and still shapes it from the start.
    // InQuad squares the progress: half time gives 0.25, so the scale is 1 + 2 * 0.25 = 1.5.
    tween::scaleTo(button(), 3.0f, 1.0f).setEase(engine::Ease::InQuad);
    seconds(0.5);
    expectNear(button().localScale(), Vec3::one() * 1.5f);  // a quarter of the way
    seconds(0.5);
    EXPECT_EQ(button().localScale(), (Vec3{3, 3, 3}));
    // Each curve must return exactly 0 and 1 at its ends, so that easing can't shift a tween's
    // start or target.
    for (auto e : {engine::Ease::Linear, engine::Ease::InQuad, engine::Ease::OutQuad, engine::Ease::InOutQuad,
                   engine::Ease::InOutSine}) {
        EXPECT_EQ(engine::applyEase(e, 0), 0);
        EXPECT_EQ(engine::applyEase(e, 1), 1);
    }
}

TEST_F(TweenTest, TimeScaleZeroHoldsTweens) {
    tween::scaleTo(button(), 2.0f, 1.0f);
    seconds(0.5);
    // Tweens run on scaled game time: the 5 s that pass at scale 0 add nothing, and the missing
    // half second completes the tween afterwards.
    rt->setTimeScale(0);
    seconds(5);
    expectNear(button().localScale(), Vec3::one() * 1.5f);
    rt->setTimeScale(1);
    seconds(0.5);
    EXPECT_EQ(button().localScale(), (Vec3{2, 2, 2}));
}

TEST_F(TweenTest, TweensOnOneObjectRunSideBySide) {
    Tween jump = tween::jumpTo(button(), {0, 0, 6}, 1.0f, 1, 1.0f);
    Tween pulse = tween::scaleTo(button(), 2.0f, 0.5f).loopsYoyo();
    seconds(0.5);
    expectNear(button().position(), {0, 1, 3});
    expectNear(button().localScale(), Vec3::one() * 2.0f);

    // A second pulse starts from where the first one stands; the later one shows.
    Tween second = tween::scaleTo(button(), 1.1f, 0.25f).loopsYoyo();
    // By now the first pulse is half way back from 2 to 1 and alone would show 1.5, so reading 1.1
    // proves that the later tween wins.
    seconds(0.25);
    expectNear(button().localScale(), Vec3::one() * 1.1f);
    EXPECT_TRUE(pulse.active());
    // The jump is at 0.75 of its 1 s, so it still counts along with both pulses.
    EXPECT_EQ(tween::running(), 3u);

    pulse.stop();
    EXPECT_TRUE(second.active());
    // Returns how many it stopped: the jump and the second pulse, as the first is already gone.
    EXPECT_EQ(tween::stopAll(button()), 2u);
    EXPECT_FALSE(jump.active());
    EXPECT_EQ(tween::running(), 0u);
}

TEST_F(TweenTest, EndsQuietlyWhenItsObjectIsDestroyedOrItsSceneReplaced) {
    Tween t = tween::scaleTo(baby(), 2.0f, 1.0f).loopsYoyo();
    // Five seconds long, so it can't run out by itself during the test; the scene change has to
    // end it.
    tween::jumpTo(button(), {1, 1, 1}, 1.0f, 1, 5.0f);
    seconds(0.25);
    rt->destroy(baby());
    // The handle reads as dead right after destroy(), with no frame in between.
    EXPECT_FALSE(t.active());
    t.setEase(engine::Ease::OutQuad).loopsYoyo().stop();  // calls on a dead handle do nothing
    seconds(0.25);
    EXPECT_EQ(tween::running(), 1u);

    load("Other");
    frames(2);
    EXPECT_EQ(tween::running(), 0u);
    // Losing the object is no error, so nothing may be logged. The streamed front() is evaluated
    // only when the check fails, and then the log has a line.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(TweenTest, BadArgumentsAreNamedAndMakeNoTween) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        // Called inside the loop after the log is cleared, so a message can only come from its own
        // case.
        std::function<Tween(Object&)> make;
        const char* message;
    };
    const Case cases[] = {
        {"NaN scale", [&](Object& o) { return tween::scaleTo(o, nan, 1); }, "finite number"},
        {"negative time", [](Object& o) { return tween::scaleTo(o, 2, -1); }, "0 or more seconds"},
        {"NaN time", [&](Object& o) { return tween::jumpTo(o, {1, 0, 0}, 1, 1, nan); }, "0 or more seconds"},
        {"no jumps", [](Object& o) { return tween::jumpTo(o, {1, 0, 0}, 1, 0, 1); }, "at least 1 jump"},
        {"NaN target", [&](Object& o) { return tween::jumpTo(o, {nan, 0, 0}, 1, 1, 1); }, "finite numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        Tween t = c.make(baby());
        EXPECT_FALSE(t.active());
        EXPECT_TRUE(log.contains(c.message));
        EXPECT_TRUE(log.contains("Main/Baby"));
        // A second of game time would reveal a tween that runs although its handle is inactive.
        seconds(1);
        EXPECT_EQ(baby().position(), Vec3{});
        EXPECT_EQ(baby().localScale(), Vec3::one());
    }
}

TEST_F(TweenTest, ZeroSecondsSetsTheTargetAtOnce) {
    Tween t = tween::scaleTo(button(), 0.5f, 0);
    // No frame has run yet: with 0 seconds the call itself writes the target and returns a
    // finished handle.
    EXPECT_EQ(button().localScale(), (Vec3{0.5f, 0.5f, 0.5f}));
    EXPECT_FALSE(t.active());
    tween::jumpTo(baby(), {1, 2, 3}, 1, 1, 0);
    EXPECT_EQ(baby().position(), (Vec3{1, 2, 3}));
}

}  // namespace

// Reduced motion: a one-shot tween takes its share of the time and still lands
// exactly; an endless pulse never starts and leaves its object where it was.
TEST_F(TweenTest, ReducedMotionShortensTweensAndHoldsPulsesStill) {
    rt->system<engine::MotionComfort>().setChoice(engine::MotionComfort::Choice::Reduced);
    const float share = engine::MotionComfort::kReducedTweenScale;
    Tween jump = tween::jumpTo(baby(), {4, 0, 0}, 1.0f, 1, 2.0f);
    // The jump should last 2 * share seconds; looking 0.05 s before and after that moment pins its
    // end to a narrow window.
    seconds(2.0f * share - 0.05f);
    EXPECT_TRUE(jump.active());
    seconds(0.1f);
    EXPECT_FALSE(jump.active());
    expectNear(baby().position(), {4, 0, 0});

    button().setLocalScale({1, 1, 1});
    Tween pulse = tween::scaleTo(button(), 1.5f, 0.25f).loopsYoyo();
    // The handle is inactive as soon as loopsYoyo() returns, before any frame could change the
    // scale.
    EXPECT_FALSE(pulse.active());
    seconds(1);
    expectNear(button().localScale(), {1, 1, 1});

    // Back to full motion: the same asks run as asked.
    rt->system<engine::MotionComfort>().setChoice(engine::MotionComfort::Choice::Full);
    Tween slow = tween::scaleTo(button(), 2, 1).loopsYoyo();
    seconds(1.5);
    EXPECT_TRUE(slow.active());
    // 1.5 s is one full leg from 1 to 2 plus half of the way back.
    expectNear(button().localScale(), {1.5f, 1.5f, 1.5f});
}

// The player's choice outranks the device's; until it is made the device decides.
TEST_F(TweenTest, ThePlayersMotionChoiceOutranksTheDevice) {
    using Choice = engine::MotionComfort::Choice;
    struct Case {
        Choice choice;
        bool device, reduced;
    };
    // Reduced and Full are each paired with the opposite device flag, to show that it is then
    // ignored.
    const Case cases[] = {{Choice::FollowDevice, false, false}, {Choice::FollowDevice, true, true},
                          {Choice::Reduced, false, true},       {Choice::Full, true, false}};
    engine::MotionComfort& m = rt->system<engine::MotionComfort>();
    for (const Case& c : cases) {
        // Both values are set for each case, so nothing carries over from the one before.
        m.setChoice(c.choice);
        m.setDeviceReduced(c.device);
        EXPECT_EQ(m.reduced(), c.reduced) << static_cast<int>(c.choice) << " " << c.device;
        EXPECT_FLOAT_EQ(m.tweenScale(), c.reduced ? engine::MotionComfort::kReducedTweenScale : 1.0f);
    }
}
