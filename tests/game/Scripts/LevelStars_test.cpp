// Stars per level: the rule from wrong guesses, the best kept per level, and
// how a session earns them (across revives; never in a race).
#include <gtest/gtest.h>

#include <string>

#include "Scripts/LevelStars.h"
#include "Scripts/Tamsel_Revive.h"
#include "gameplay_scene.h"

namespace {

using gptest::GameplayTest;

class StarsTest : public GameplayTest {
protected:
    StarsTest() { services->ads.setAutoClose(engine::AutoClose::Skip); }

    // The last baby of level 0 found after `wrong` wrong guesses, and the
    // complete panel reached.
    void winLevel0(int wrong) {
        toSeeking(0);
        for (int i = 0; i < wrong; ++i) search(4 + i);
        search(1, 0);
        seconds(7.1);
        ASSERT_TRUE(shown("Canvas/Complete"));
    }
};

TEST_F(StarsTest, WrongGuessesSetTheStarsAndOnlyABetterResultIsKept) {
    struct Case {
        int wrong, stars;
    };
    for (Case c : {Case{0, 3}, Case{1, 2}, Case{2, 1}, Case{3, 1}, Case{40, 1}, Case{-1, 3}})
        EXPECT_EQ(stars::forWrongGuesses(c.wrong), c.stars) << c.wrong << " wrong guesses";

    // One level's results in turn, and what stays kept after each.
    struct Step {
        int won, kept;
        bool raised;
    };
    for (Step s : {Step{2, 2, true}, Step{1, 2, false}, Step{2, 2, false}, Step{3, 3, true}, Step{1, 3, false}}) {
        EXPECT_EQ(stars::keepBest(4, s.won), s.raised) << "won " << s.won;
        EXPECT_EQ(pref("LevelStars4"), s.kept) << "won " << s.won;
    }
    EXPECT_EQ(stars::best(5), 0);

    // A store edited by hand never shows more than three or fewer than none.
    services->prefs.setInt("LevelStars6", 9);
    services->prefs.setInt("LevelStars7", -2);
    EXPECT_EQ(stars::best(6), 3);
    EXPECT_EQ(stars::best(7), 0);
    EXPECT_FALSE(stars::keepBest(6, 3));
    EXPECT_TRUE(stars::keepBest(7, 1));
    EXPECT_EQ(stars::total(8), 3 + 3 + 1);
}

TEST_F(StarsTest, AWinKeepsItsStarsAndAWorseWinLaterLowersNothing) {
    winLevel0(0);
    EXPECT_EQ(gm().starsWon, 3);
    EXPECT_EQ(pref("LevelStars0"), 3);
    winLevel0(2);
    EXPECT_EQ(gm().starsWon, 1);
    EXPECT_EQ(pref("LevelStars0"), 3);
}

TEST_F(StarsTest, WrongGuessesBeforeAReviveCountAgainstTheWin) {
    toSeeking(0);
    services->prefs.setInt("TotalCoins", 500);
    search(4);
    search(5);
    search(6);
    seconds(3.6);
    ASSERT_TRUE(shown("Canvas/Revive"));
    obj("Canvas/Revive").get<Tamsel_Revive>()->Buy();
    EXPECT_EQ(gm().essentials.failedTurns, 0);
    EXPECT_EQ(gm().wrongGuesses, 3);
    search(1, 0);
    seconds(7.1);
    ASSERT_TRUE(shown("Canvas/Complete"));
    EXPECT_EQ(gm().starsWon, 1);
    EXPECT_EQ(pref("LevelStars0"), 1);
}

TEST_F(StarsTest, AWonRaceEarnsAndKeepsNoStars) {
    play(1, 2);
    gm().LevelComplete();
    EXPECT_TRUE(shown("Canvas/Complete"));
    EXPECT_EQ(gm().starsWon, 0);
    EXPECT_FALSE(services->prefs.hasKey("LevelStars1"));
}

}  // namespace
