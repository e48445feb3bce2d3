// The track race: the parked father, the opponent baby, the lap volume and its
// label, the handed-over animation, and both results.
#include <gtest/gtest.h>

#include "Scripts/Tamsel_TrackRaceManger.h"
#include "Scripts/Tamsel_TrackTriggerEvent.h"
#include "race_scene.h"

namespace {

// Drives the race by hand: toStart waits out the intro and countdown, then enter sends a racer
// through the line volume as if it had crossed. race() needs a started race, because it
// dereferences the registered instance.
class TrackTest : public racetest::RaceTest {
protected:
    Tamsel_TrackRaceManger& race() { return *Tamsel_TrackRaceManger::instance; }
    void toStart(int gameID = 1) {
        startRace("TrackRace", gameID);
        // The two bounds together pin the start: more than 15.9 seconds must pass, and the wait
        // gives up at 17, so play has to begin at about 16.
        ASSERT_GT(until([&] { return race().play; }, 17), 15.9);
    }
    std::string laps() { return text("TrackRace/Panel/Laps"); }
};

TEST_F(TrackTest, TapsBeforeThePlayMoveNobodyThenTheFatherIsParkedAndTheBabyRuns) {
    startRace("TrackRace", 1);
    frames(1);
    EXPECT_EQ(race().charactersAnim.get(), obj("TrackRace/Father/Model0").get<engine::AnimationController>());
    EXPECT_EQ(laps(), "Laps:1/3");
    EXPECT_TRUE(shown("TrackRace/IntroCam"));
    // Play begins at about 16 seconds, so after 14 the countdown reads "2" and the taps below come
    // too early.
    seconds(14);
    tap("TrackRace/Panel/Tap");
    // Calls the input directly as well, so that a blocked button alone is not enough to pass.
    obj("TrackRace/Father").get<RapidInputDemo>()->Run();
    EXPECT_FALSE(mover("TrackRace/Father").movementExists());
    EXPECT_EQ(text("TrackRace/Countdown"), "2");
    ASSERT_GT(until([&] { return race().play; }, 3), 0);
    EXPECT_TRUE(shown("TrackRace/Panel"));
    frames(1);
    EXPECT_EQ(label3d("TrackRace/Father/Speed"), "YOUR SPEED: 0");
    EXPECT_FALSE(mover("TrackRace/Father").movementPlaying());
    seconds(1);
    EXPECT_EQ(mover("TrackRace/Father").travelled(), 0);
    EXPECT_NEAR(mover("TrackRace/Baby").travelled(), 2, 0.1);
    tap("TrackRace/Panel/Tap");
    EXPECT_EQ(mover("TrackRace/Father").speed, 2);
}

TEST_F(TrackTest, TheFatherWinsOnHisThirdCrossingAndTheLabelCountsToThree) {
    toStart();
    const int coins = pref("TotalCoins");
    log.lines.clear();
    enter("TrackRace/Line", "Stray");
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(laps(), "Laps:1/3");
    // The label names the lap being run, not the laps done. It starts at 1/3, two crossings bring
    // it to 3/3, and the third ends the race without raising it.
    for (const char* shown : {"Laps:2/3", "Laps:3/3"}) {
        enter("TrackRace/Line", "TrackRace/Father");
        EXPECT_EQ(laps(), shown);
    }
    enter("TrackRace/Line", "TrackRace/Baby");  // its first crossing only counts
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Father", "Father", "Baby"}));
    enter("TrackRace/Line", "TrackRace/Father");
    EXPECT_EQ(laps(), "Laps:3/3");
    EXPECT_EQ(obj("TrackRace/Father").get<engine::SoundSource>()->volume(), 0);
    // The loser's rig comes first and the winner's follows within 7.1 seconds. The result panel is
    // still hidden then and is up by 12.1.
    EXPECT_TRUE(shown("TrackRace/Baby/Rig"));
    EXPECT_FALSE(shown("TrackRace/Father/Rig"));
    seconds(7.1);
    EXPECT_TRUE(shown("TrackRace/Father/Rig/Win"));
    EXPECT_FALSE(shown("TrackRace/Father/Rig/Loss"));
    EXPECT_FALSE(shown("Canvas/Complete"));
    seconds(5);
    EXPECT_TRUE(shown("Canvas/Complete"));
    EXPECT_EQ(pref("TotalCoins"), coins + 100);
    EXPECT_EQ(pref("gameID"), 2);
}

TEST_F(TrackTest, TheBabyWinsOnItsSecondCrossingAndTheRaceStaysForTheRetry) {
    toStart();
    const int coins = pref("TotalCoins");
    enter("TrackRace/Line", "TrackRace/Baby");
    // The second crossing decides it for the baby, where the father needs three with the same lap
    // total.
    enter("TrackRace/Line", "TrackRace/Baby");
    EXPECT_TRUE(shown("TrackRace/Father/Rig"));
    seconds(12.1);
    EXPECT_TRUE(shown("Canvas/Fail"));
    EXPECT_FALSE(shown("Canvas/Complete"));
    EXPECT_TRUE(shown("TrackRace/Baby/Rig/Win"));
    EXPECT_EQ(pref("TotalCoins"), coins);
    EXPECT_EQ(pref("gameID"), 1);
}

TEST_F(TrackTest, WithOneLapTheFirstCrossingWins) {
    startRace("TrackRace", 1);
    // Set before the first frame, so the label checked next is already written with the new total.
    obj("TrackRace/Line").get<Tamsel_TrackTriggerEvent>()->totalLaps = 1;
    frames(1);
    EXPECT_EQ(laps(), "Laps:1/1");
    ASSERT_GT(until([&] { return race().play; }, 17), 0);
    enter("TrackRace/Line", "TrackRace/Father");
    EXPECT_EQ(laps(), "Laps:1/1");
    seconds(12.1);
    EXPECT_TRUE(shown("Canvas/Complete"));
}

}  // namespace
