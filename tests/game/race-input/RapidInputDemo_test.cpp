// The tap-speed mover on a straight path: tap speeds, the slow-down, readouts,
// opponent mode and the up-arrow key.
#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/motion/path_mover.h"
#include "engine/ui/text_3d.h"
#include "race-input/RapidInputDemo.h"
#include "support/test_runtime.h"

namespace {

class TapMoverTest : public test::RuntimeTest {
protected:
    // Writes and loads a racer on a straight path 100 units long. The extra text is pasted into
    // the RapidInputDemo component after its last field, so it must begin with a comma. A test may
    // call this again to start afresh from a new load.
    void scene(const std::string& extra = "") {
        writeFile("T.scene", R"({ "scene": "T", "objects": [
          { "name": "Racer", "components": [
              { "class": "PathMover", "points": [[0, 0, 0], [0, 0, 100]] },
              { "class": "SoundSource", "loop": true, "clip": { "name": "hum", "duration": 1 } },
              { "class": "RapidInputDemo", "speedDisplay": "Racer/Speed", "timeDisplay": "Racer/Time",
                "wind": "Racer/Wind" )" + extra + R"( } ],
            "children": [ { "name": "Speed", "components": [ { "class": "Text3D" } ] },
                          { "name": "Time", "components": [ { "class": "Text3D" } ] },
                          { "name": "Wind", "active": false } ] },
          { "name": "Bare", "components": [ { "class": "RapidInputDemo" } ] } ] })");
        load("T");
        frames(1);
    }
    // The components are looked up on every call and not kept, because a second scene() replaces
    // the objects.
    RapidInputDemo& demo() { return *find("T/Racer").get<RapidInputDemo>(); }
    engine::PathMover& mover() { return *find("T/Racer").get<engine::PathMover>(); }
    std::string label(const char* child) { return find(std::string("T/Racer/") + child).get<engine::Text3D>()->text; }
    // As the race managers start the father.
    void park() {
        mover().speed = 0.01f;
        mover().start();
        mover().pause(0);
        mover().speed = 0;
    }
};

TEST_F(TapMoverTest, OneTapFromRestHoldsTwoThenFallsToNothingInHalfASecond) {
    scene();
    demo().Run();  // no movement yet: nothing
    EXPECT_FALSE(mover().movementExists());
    EXPECT_FALSE(find("T/Racer/Wind").activeSelf());
    park();
    frames(1);
    EXPECT_EQ(label("Speed"), "YOUR SPEED: 0");
    demo().Run();
    EXPECT_EQ(mover().speed, 2);
    EXPECT_TRUE(mover().movementPlaying());
    EXPECT_TRUE(find("T/Racer/Wind").activeSelf());
    // Two frames are 0.033 s, still inside the 0.05 s delay. The two after it pass the delay, and
    // the further 30 frames bring the total to 34, or 0.567 s, just past the 0.55 s that delay and
    // fall take together.
    frames(2);
    EXPECT_EQ(mover().speed, 2) << "held during the delay";
    EXPECT_EQ(label("Speed"), "YOUR SPEED: 2");
    frames(2);  // 0.067 s: falling
    EXPECT_LT(mover().speed, 2);
    seconds(0.5);
    EXPECT_EQ(mover().speed, 0);
    EXPECT_EQ(demo().speedNow(), 0);
    EXPECT_TRUE(mover().movementPlaying()) << "stopped, not paused: the next tap just sets the speed";
    EXPECT_FALSE(find("T/Racer/Wind").activeSelf());
    // 2 for 0.05 s, then the linear fall: 0.1 + 0.5 units.
    EXPECT_NEAR(mover().travelled(), 0.6, 0.05);
    EXPECT_LT(find("T/Racer").get<engine::SoundSource>()->pitch(), 1);
}

TEST_F(TapMoverTest, TapsBuildOnTheFallenSpeedNotOnEachOtherAndStopAtTheTop) {
    struct Case {
        const char* what;
        float topSpeed;
        double gap;  // seconds between the two taps
        float expected;
    };
    // Gaps become whole frames: 0.3 s is 18, of which 16 are steps of the fall, leaving 2 * 14 /
    // 30 = 0.93, and the second tap makes it 2.93. In the capped case 6 frames hold 4 steps, so
    // 1.73 + 2 would be 3.73 and the top speed holds it at 3. Within the delay the second tap
    // gives 2 again, not 4.
    const Case cases[] = {
        {"within the delay", 15, 1 / 60.0, 2},
        // The fall's first step comes with the delay's last frame: 16 steps of 1/30.
        {"during the fall", 15, 0.3, 2 * (1 - 16 / 30.0f) + 2},
        {"capped", 3, 0.1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(R"(, "topSpeed": )" + std::to_string(c.topSpeed));
        park();
        frames(1);
        demo().Run();
        seconds(c.gap);
        demo().Run();
        EXPECT_NEAR(mover().speed, c.expected, 0.05);
    }
}

TEST_F(TapMoverTest, ReadoutsRoundHalvesToEvenAndTheClockRunsFromTheStartToTheEnd) {
    // 0.125 and 0.375 are exact in binary, so they are true halves at two decimals: one goes down
    // to 0.12, the other up to 0.38. Trailing zeros are dropped, so 14.999 shows as 15.
    for (auto [value, shown] : {std::pair{0.125f, "0.12"}, {0.375f, "0.38"}, {2.0f, "2"}, {0.0f, "0"},
                                {1.5f, "1.5"}, {14.999f, "15"}})
        EXPECT_EQ(raceReadout(value), shown) << value;

    scene();
    seconds(1);
    EXPECT_EQ(label("Time"), "") << "no movement: the readouts wait";
    park();
    // The second spent waiting above must not count, so the clock shows 1.5 and not 2.5.
    seconds(1.5);  // counts before the first tap
    EXPECT_EQ(label("Time"), "YOUR TIME: 1.5");
    mover().speed = 0.125f;
    frames(1);
    EXPECT_EQ(label("Speed"), "YOUR SPEED: 0.12");
    // Taps every 5 frames until the path ends. The bound of 400 rounds, about 33 s of game time,
    // keeps a mover that never arrives from hanging the test.
    for (int i = 0; i < 400 && !mover().movementComplete(); ++i) {
        demo().Run();
        frames(5);
    }
    ASSERT_TRUE(mover().movementComplete());
    const std::string atEnd = label("Time");
    seconds(1);
    EXPECT_EQ(label("Time"), atEnd) << "frozen at the end of the path";
}

// With "baby" set the movement exists from loading on but stays parked, and the up key must not
// start it. Once started it keeps the tap step of 2 without any taps: 2 s at 2 gives 4 units. Its
// speedNow stays 0 all the same.
TEST_F(TapMoverTest, AnOpponentRunsAtTheTapStepAndTheUpKeyTapsForEveryone) {
    scene(R"(, "baby": true)");
    EXPECT_TRUE(mover().movementExists());
    EXPECT_FALSE(mover().movementPlaying()) << "parked until its race starts it";
    rt->input().pressKey(engine::Key::Up);  // during the intro: it keeps waiting
    frames(1);
    rt->input().releaseKey(engine::Key::Up);
    seconds(1);
    EXPECT_EQ(mover().travelled(), 0);
    EXPECT_FALSE(mover().movementPlaying());
    mover().start();
    seconds(2);
    EXPECT_EQ(mover().speed, 2);
    EXPECT_NEAR(mover().travelled(), 4, 0.1);
    EXPECT_EQ(demo().speedNow(), 0);

    // The same key on a racer that is not an opponent: one stroke gives the speed of one Run, 2,
    // and sets the parked mover going.
    scene();
    park();
    frames(1);
    rt->input().pressKey(engine::Key::Up);
    frames(1);
    rt->input().releaseKey(engine::Key::Up);
    EXPECT_EQ(mover().speed, 2);
    EXPECT_TRUE(mover().movementPlaying());
    EXPECT_FALSE(find("T/Racer/Wind").activeSelf()) << "the key has no wind step";
}

TEST_F(TapMoverTest, WithoutAPathMoverItWarnsOnceAndDoesNothing) {
    scene();
    int warnings = 0;
    // Bare is part of every scene made here and has no PathMover. Its warning comes during the
    // load and the frame after it, so it is counted before Run is called.
    for (const auto& l : log.lines) warnings += l == "Bare missing movement script!";
    EXPECT_EQ(warnings, 1);
    find("T/Bare").get<RapidInputDemo>()->Run();
    frames(3);
    // No routine may be left running, since there is no mover whose speed it could lower.
    EXPECT_EQ(find("T/Bare").get<RapidInputDemo>()->routineCount(), 0u);
}

}  // namespace
