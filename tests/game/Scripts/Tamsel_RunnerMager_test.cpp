// The runner race: intro and countdown, the stamina bar, the finish volume, and
// what a won or lost race leaves behind.
#include <gtest/gtest.h>

#include "Scripts/Tamsel_BabyRuuner.h"
#include "Scripts/Tamsel_CharacterRuuner.h"
#include "Scripts/Tamsel_RunnerMager.h"
#include "race_scene.h"

namespace {

// Plays the race from its intro to the result, on a scene that each test starts anew. toStart runs
// it up to the moment play is set. From then on taps on Run charge the bar, the bar carries the
// father, and the first racer to reach Finish clears play and decides the result. The helpers look
// their objects up on every call, so they follow a restarted race but need one to have been
// started first.
class RunnerTest : public racetest::RaceTest {
protected:
    Tamsel_RunnerMager& race() { return *Tamsel_RunnerMager::instance; }
    Tamsel_CharacterRuuner& father() { return *obj("RunnerRace/Father0").get<Tamsel_CharacterRuuner>(); }
    float bar() { return obj("RunnerRace/Panel/Bar").get<engine::FillImage>()->fill(); }
    float z(const std::string& path) { return obj(path).position().z; }
    // Through the intro and the countdown to the start.
    void toStart(int gameID = 0) {
        startRace("RunnerRace", gameID);
        // The intro takes about 13 seconds and the countdown 3, so 17 leaves one to spare.
        ASSERT_GT(until([&] { return race().play; }, 17), 0);
    }
};

TEST_F(RunnerTest, IntroAndCountdownLeadToPlayAndEarlyTapsChargeNothing) {
    startRace("RunnerRace", 0);
    frames(1);
    EXPECT_TRUE(shown("RunnerRace/IntroCam"));
    EXPECT_FALSE(shown("RunnerRace/Father0/Rig"));
    EXPECT_FALSE(shown("RunnerRace/Baby/Rig"));
    seconds(12.9);
    tap("RunnerRace/Panel/Run");  // the panel is hidden: the button ignores it
    race().Run();                 // and a tap that gets through charges nothing
    EXPECT_EQ(bar(), 0);
    EXPECT_TRUE(shown("RunnerRace/IntroCam"));
    EXPECT_FALSE(shown("RunnerRace/Countdown"));
    // Crosses the 13-second end of the intro, which the checks above stopped just short of.
    seconds(0.2);
    EXPECT_FALSE(shown("RunnerRace/IntroCam"));
    EXPECT_TRUE(shown("RunnerRace/Father0/Rig"));
    EXPECT_TRUE(shown("RunnerRace/Countdown"));
    // The samples fall about half a second into each step of the countdown, well away from the
    // moments when the text changes.
    seconds(0.5);
    EXPECT_EQ(text("RunnerRace/Countdown"), "2");
    seconds(1);
    EXPECT_EQ(text("RunnerRace/Countdown"), "1");
    seconds(1);
    EXPECT_EQ(text("RunnerRace/Countdown"), "Go!!!");
    race().Run();
    EXPECT_EQ(bar(), 0);
    EXPECT_FALSE(race().play);
    const double left = until([&] { return race().play; }, 1);
    EXPECT_GT(left, 0.2);
    EXPECT_LT(left, 0.6);
    EXPECT_FALSE(shown("RunnerRace/Countdown"));
    EXPECT_TRUE(shown("RunnerRace/Panel"));
    // The timer is back at its starting value, ready for another countdown.
    EXPECT_EQ(obj("RunnerRace/Countdown").get<Tamsel_Timer>()->timeRemaining, 3);
}

TEST_F(RunnerTest, ATapRunsAfterTheReleaseDelayAndAnEmptyBarStopsTheFather) {
    toStart();
    const float start = z("RunnerRace/Father0");
    tap("RunnerRace/Panel/Run");
    EXPECT_FLOAT_EQ(bar(), 0.1f);
    EXPECT_TRUE(father().pressed);
    seconds(0.15);
    // The tap has already charged the bar, but pressed holds the father back until the release
    // delay ends, somewhere between 0.15 and 0.3 seconds.
    EXPECT_EQ(z("RunnerRace/Father0"), start) << "pressed: the bar is not examined yet";
    seconds(0.15);
    EXPECT_GT(z("RunnerRace/Father0"), start);
    EXPECT_TRUE(boolOf("RunnerRace/Father0", "Run"));
    seconds(0.1);
    // One tap charges 0.1, which lasts about a tenth of a second. At the starting speed of 1.2
    // that makes a run of about 0.12.
    EXPECT_EQ(bar(), 0);
    EXPECT_FALSE(father().move);
    EXPECT_FALSE(boolOf("RunnerRace/Father0", "Run"));
    EXPECT_FLOAT_EQ(father().speed, 1.2f);
    EXPECT_FLOAT_EQ(obj("RunnerRace/Father0").get<engine::AnimationController>()->speed(), 1.0f);
    // Each tap is worth a tenth of a second of running.
    EXPECT_NEAR(z("RunnerRace/Father0") - start, 0.12, 0.03);
}

TEST_F(RunnerTest, HoldingKeepsAChargedFatherRunningAndTheBarWhereItWas) {
    toStart();
    for (int i = 0; i < 5; ++i) tap("RunnerRace/Panel/Run");
    seconds(0.3);
    ASSERT_TRUE(father().move);
    // Pressed without a release. While the button is held the bar stops draining, so a father who
    // is already moving keeps running.
    obj("RunnerRace/Panel/Run").get<engine::Button>()->pointerDown();
    const float held = bar();
    const float from = z("RunnerRace/Father0");
    seconds(1);
    EXPECT_EQ(bar(), held);
    EXPECT_NEAR(z("RunnerRace/Father0") - from, 1.2, 0.1);
    EXPECT_GT(father().speed, 1.2f);
}

TEST_F(RunnerTest, TheFirstRacerInDecidesAndUntaggedBodiesAreIgnored) {
    struct Case {
        const char* arriving;
        const char* logged;
        bool won;
    };
    for (const Case& c : {Case{"RunnerRace/Father0", "Father", true}, Case{"RunnerRace/Baby", "baby", false}}) {
        SCOPED_TRACE(c.arriving);
        // Starting from gameID 1 separates the outcomes: a win moves the rotation on to 2, and a
        // loss leaves it at 1.
        toStart(1);
        const int coins = pref("TotalCoins");
        log.lines.clear();
        enter("RunnerRace/Finish", "Stray");
        EXPECT_TRUE(race().play);
        EXPECT_FALSE(log.contains("Father"));
        // Gets the father running before the contact, so that his unchanged position afterwards
        // shows a real stop.
        tap("RunnerRace/Panel/Run");
        frames(30);
        log.lines.clear();
        enter("RunnerRace/Finish", c.arriving);
        EXPECT_EQ(log.lines, std::vector<std::string>{c.logged});
        EXPECT_FALSE(race().play);
        const float fz = z("RunnerRace/Father0"), bz = z("RunnerRace/Baby");
        // The result panel appears about 12 seconds after the finish, and the two waits stand
        // either side of that moment.
        seconds(11.9);
        EXPECT_EQ(z("RunnerRace/Father0"), fz) << "both runners freeze at the first contact";
        EXPECT_EQ(z("RunnerRace/Baby"), bz);
        EXPECT_FALSE(shown("Canvas/Complete"));
        EXPECT_FALSE(shown("Canvas/Fail"));
        seconds(0.2);
        EXPECT_EQ(shown("Canvas/Complete"), c.won);
        EXPECT_EQ(shown("Canvas/Fail"), !c.won);
        EXPECT_EQ(pref("TotalCoins"), coins + (c.won ? 100 : 0));
        EXPECT_EQ(pref("gameID"), c.won ? 2 : 1);
        EXPECT_TRUE(shown(c.won ? "RunnerRace/Father0/Rig/Win" : "RunnerRace/Baby/Rig/Win"));
    }
}

TEST_F(RunnerTest, TheRotationRunsRunnerTrackClimbAndBack) {
    toMenu();
    // The last pair covers a stored value outside the rotation, which starts again at 0.
    for (auto [from, to] : {std::pair{0, 1}, {1, 2}, {2, 0}, {5, 0}}) {
        services->prefs.setInt("gameID", from);
        races::advanceRotation();
        EXPECT_EQ(pref("gameID"), to) << from;
    }
}

TEST_F(RunnerTest, TheBabyRunsAtItsCapAndAFastBabyKeepsItsSpeed) {
    toStart();
    auto& babyRunner = *obj("RunnerRace/Baby").get<Tamsel_BabyRuuner>();
    seconds(4);
    EXPECT_GT(babyRunner.speed, 0.6f);
    EXPECT_LT(babyRunner.speed, 0.61f);
    // The cap only ends the speeding up. It does not pull a higher speed back down, so 0.9 must
    // survive the next second.
    babyRunner.speed = 0.9f;
    const float from = z("RunnerRace/Baby");
    seconds(1);
    EXPECT_FLOAT_EQ(babyRunner.speed, 0.9f);
    EXPECT_NEAR(z("RunnerRace/Baby") - from, 0.9, 0.02);
}

}  // namespace
