// The climb race: the short intro, the father's climb pose, and both results
// through the finish volume at the top.
#include <gtest/gtest.h>

#include "Tamsel_ClimbRaceManger.h"
#include "Scripts/race_scene.h"

namespace {

class ClimbTest : public racetest::RaceTest {
protected:
    Tamsel_ClimbRaceManger& race() { return *Tamsel_ClimbRaceManger::instance; }
    // Runs the intro up to the moment the race opens for play, about eight seconds in. If that
    // never happens, until gives -1 and the lower bound fails.
    void toStart(int gameID = 2) {
        startRace("ClimbRace", gameID);
        const double t = until([&] { return race().play; }, 10);
        ASSERT_GT(t, 7.9);
        ASSERT_LT(t, 8.2);
    }
};

TEST_F(ClimbTest, ControlsAppearEightSecondsInAndTheClimbPoseFollowsTheTappedSpeed) {
    toStart();
    EXPECT_TRUE(shown("ClimbRace/Panel"));
    EXPECT_TRUE(boolOf("ClimbRace/Father/Model0", "Run"));
    EXPECT_TRUE(boolOf("ClimbRace/Baby", "Run"));
    // The pose is set in a frame's update, so one frame has to pass after play opens.
    frames(1);
    EXPECT_TRUE(boolOf("ClimbRace/Father/Model0", "Climb")) << "standing: the climb pose";
    tap("ClimbRace/Panel/Tap");
    frames(1);
    EXPECT_TRUE(boolOf("ClimbRace/Father/Model0", "Climb")) << "the tapped speed is not counted yet";
    seconds(0.1);
    EXPECT_FALSE(boolOf("ClimbRace/Father/Model0", "Climb"));
    EXPECT_TRUE(shown("ClimbRace/Father/Wind"));
    seconds(1);
    EXPECT_TRUE(boolOf("ClimbRace/Father/Model0", "Climb"));
    EXPECT_FALSE(shown("ClimbRace/Father/Wind"));
    // At 1.2 units a second, about 1.117 seconds of play make 1.34 units. One frame is worth 0.02,
    // so the tolerance of 0.1 allows a few frames either way.
    EXPECT_NEAR(mover("ClimbRace/Baby").travelled(), 1.2 * 1.117, 0.1);
}

TEST_F(ClimbTest, TheFirstToTheTopDecidesTheResultAndTheRotation) {
    struct Case {
        const char* arriving;
        bool won;
    };
    for (const Case& c : {Case{"ClimbRace/Father", true}, Case{"ClimbRace/Baby", false}}) {
        SCOPED_TRACE(c.arriving);
        toStart();
        // Read anew in each round, because the 100 coins won in the first round are still there in
        // the second.
        const int coins = pref("TotalCoins");
        // Emptied just before the contact, so the comparison below proves that the arrival logs
        // exactly one line.
        log.lines.clear();
        enter("ClimbRace/Top", c.arriving);
        EXPECT_EQ(log.lines, std::vector<std::string>{c.won ? "Father" : "baby"});
        // The two waits bracket the seven seconds between the arrival and the result panel.
        seconds(6.9);
        EXPECT_FALSE(shown("Canvas/Complete"));
        EXPECT_FALSE(shown("Canvas/Fail"));
        seconds(0.2);
        EXPECT_EQ(shown("Canvas/Complete"), c.won);
        EXPECT_EQ(shown("Canvas/Fail"), !c.won);
        EXPECT_EQ(pref("TotalCoins"), coins + (c.won ? 100 : 0));
        // A win moves the rotation on from the last race, 2, round to 0; a loss leaves it at 2, so
        // the same race comes again.
        EXPECT_EQ(pref("gameID"), c.won ? 0 : 2);
        EXPECT_TRUE(shown(c.won ? "ClimbRace/Father/Rig/Win" : "ClimbRace/Baby/Rig/Win"));
    }
}

}  // namespace
