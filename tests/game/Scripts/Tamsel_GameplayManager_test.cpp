// The level session: which branch a scene start runs, the end of the intro,
// the seeking rules, the win and loss sequences with their timings, the prize
// and unlock, and the advance with the level-to-race rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/animation_controller.h"
#include "engine/motion/action_player.h"
#include "engine/audio/sound_source.h"
#include "gameplay_scene.h"

namespace {

using gptest::GameplayTest;

// Fixture for whole sessions in the GamePlay scene. Tests set the stored progress, start a session
// with play or toSeeking, make guesses with search, and step game time to just before and just
// after each expected moment. Full-screen ads close themselves here, so they don't hold up a
// sequence unless a test turns that off.
class SessionTest : public GameplayTest {
protected:
    SessionTest() { services->ads.setAutoClose(engine::AutoClose::Skip); }

    // The log lines from `first` on, keeping only those listed in `keep`.
    std::vector<std::string> seq(const std::vector<std::string>& keep) const {
        std::vector<std::string> out;
        for (const auto& l : log.lines)
            if (std::find(keep.begin(), keep.end(), l) != keep.end()) out.push_back(l);
        return out;
    }
    // OnStart points PlayerAnimation at the spawned character's player, so use this only once the
    // session is past the intro.
    engine::ActionPlayer& actions() { return *gm().Character[0].PlayerAnimation; }
};

TEST_F(SessionTest, TheRotationCounterPicksAHideAndSeekLevelOrARace) {
    // MiniGame decides between hide-and-seek and a race, with races from 2 upwards; gameID only
    // chooses which race. The pair {1, 2} therefore stays a hide-and-seek level although gameID 2
    // is the climb.
    struct Case {
        int miniGame, gameID;
        const char* race;   // root shown, or nullptr for a hide-and-seek level
        const char* panel;
    };
    // The last pair takes the race branch, but gameID 7 matches none of the three races:
    // "minigame" is logged and the hide-and-seek objects stay hidden, yet no race root is shown.
    const Case cases[] = {{0, 0, nullptr, nullptr},
                          {1, 2, nullptr, nullptr},
                          {2, 0, "RunnerObj", "Canvas/RunnerPanel"},
                          {2, 1, "TrackObj", "Canvas/TrackPanel"},
                          {2, 2, "ClimbObj", "Canvas/ClimbPanel"},
                          {5, 7, nullptr, nullptr}};
    toMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE("MiniGame " + std::to_string(c.miniGame) + " gameID " + std::to_string(c.gameID));
        services->prefs.setInt("SelectedLevel", 1);
        services->prefs.setInt("MiniGame", c.miniGame);
        services->prefs.setInt("gameID", c.gameID);
        // Each case checks for lines being absent as well as present, so the lines of the case
        // before must go first.
        log.lines.clear();
        load("GamePlay");
        const bool race = c.miniGame >= 2;
        EXPECT_EQ(gm().essentials.SelectedLevel, 1);
        EXPECT_EQ(shown("Cctv"), !race);
        EXPECT_EQ(shown("Canvas/Skip"), !race);
        EXPECT_EQ(shown("BabyCam1"), !race);
        EXPECT_FALSE(shown("BabyCam0"));
        EXPECT_EQ(shown("Environment"), !race);
        EXPECT_FALSE(shown("Canvas/Controls"));
        EXPECT_FALSE(shown("PlayerCamera"));
        EXPECT_FALSE(shown("Task"));
        // With a null race the comparison is false for each root, so all three must be hidden.
        for (const char* root : {"RunnerObj", "TrackObj", "ClimbObj"})
            EXPECT_EQ(shown(root), c.race && std::string(c.race) == root) << root;
        if (c.panel) {
            EXPECT_TRUE(shown(c.panel));
        }
        EXPECT_EQ(log.contains("minigame"), race);
        EXPECT_EQ(log.contains("babyAi0"), !race);
        EXPECT_TRUE(log.contains("gameID" + std::to_string(c.gameID)));
        if (!race) {
            EXPECT_EQ(text("Canvas/Turns"), "0/3");
            EXPECT_EQ(text("Canvas/Babies"), "0/2");
        }
        EXPECT_TRUE(find("GamePlay/SoundManager/Music").get<engine::SoundSource>()->isPlaying());
        EXPECT_TRUE(viewVisible(ids().Applovin_GamePlay_Banner_adUnitId));
    }
    // The first level alone shows the task hint.
    services->prefs.setInt("SelectedLevel", 0);
    // The last case left MiniGame at 5, which would start a race here instead of level 0.
    services->prefs.setInt("MiniGame", 0);
    load("GamePlay");
    EXPECT_TRUE(shown("Task"));
}

// Restart during the advance after the last level reloads with the index one
// past it: the session plays the nearest real level rather than breaking.
TEST_F(SessionTest, StoredIndicesOutsideTheSceneFallBackToTheNearestOne) {
    struct Case {
        int level, gun, playedLevel, playedGun;
    };
    // The scene's last level index is 1, so a stored 2 plays level 1 and a stored -3 plays level
    // 0. Gun 7 falls back to character 0.
    for (const Case& c : {Case{2, 0, 1, 0}, Case{-3, 7, 0, 0}}) {
        play(c.level, 0, c.gun);
        EXPECT_EQ(gm().essentials.SelectedLevel, c.playedLevel);
        EXPECT_EQ(gm().essentials.SelectedChacrter, c.playedGun);
        // The log names the stored index, not the one played in its place.
        EXPECT_TRUE(log.contains("stored level index " + std::to_string(c.level)));
        EXPECT_TRUE(shown(c.playedLevel ? "BabyCam1" : "BabyCam0"));
        // The corrected index has to last beyond the scene start, as OnStart picks the level root
        // from it.
        gm().OnStart();
        EXPECT_TRUE(shown(c.playedLevel ? "Level1" : "Level0"));
    }
}

TEST_F(SessionTest, TestModeRunsTheRaceOfTheSceneWithoutMusicOrAds) {
    // Written before the load, because the flag is read from the scene file.
    writeFile("GamePlay.scene", gptest::gameplayScene(R"("test": true,)"));
    toMenu();
    services->prefs.setInt("gameID", 1);
    // Test mode ignores the stored level and stays on index 0, but still takes the race from
    // gameID: 1 gives the track, though MiniGame was not set for a race.
    services->prefs.setInt("SelectedLevel", 1);
    load("GamePlay");
    EXPECT_TRUE(shown("TrackObj"));
    EXPECT_EQ(gm().essentials.SelectedLevel, 0);
    EXPECT_FALSE(find("GamePlay/SoundManager/Music").get<engine::SoundSource>()->isPlaying());
    EXPECT_FALSE(viewVisible(ids().Applovin_GamePlay_Banner_adUnitId));
    EXPECT_TRUE(log.contains("gameID1"));
}

TEST_F(SessionTest, OnStartSpawnsThePlayerOnceAndWaitsAtTheObjective) {
    play(0);
    gm().OnStart();
    engine::Object& player = obj("Player");
    // Two children belong to the rig itself and the spawned character comes third, at index 2. The
    // second OnStart below must not add a fourth.
    ASSERT_EQ(player.childCount(), 3u);
    engine::Object& character = *player.child(2);
    EXPECT_EQ(gm().essentials.Currentchacrter.get(), &character);
    EXPECT_EQ(gm().Character[0].levelEndCamera.get(), character.child(0));
    EXPECT_EQ(gm().Character[0].PlayerAnimation.get(), character.get<engine::ActionPlayer>());
    // The rig moves to the level's spawn point and carries the character with it.
    EXPECT_NEAR(player.position().x, 2, 1e-4);
    EXPECT_NEAR(character.position().z, 3, 1e-4);
    EXPECT_TRUE(shown("Canvas/Objective"));
    EXPECT_TRUE(shown("Level0"));
    EXPECT_TRUE(shown("Player"));
    EXPECT_FALSE(shown("Canvas/Skip"));
    EXPECT_EQ(engine::time::scale(), 0);
    EXPECT_TRUE(viewVisible(ids().Applovin_Mrec_adUnitId));

    // The objective stands still: nothing waiting in game time moves on.
    gm().OnStart();
    EXPECT_EQ(player.childCount(), 3u);
    seconds(2);
    EXPECT_TRUE(shown("Canvas/Objective"));

    gm().ObjectiveOkBtn();
    EXPECT_EQ(engine::time::scale(), 1);
    EXPECT_FALSE(shown("Canvas/Objective"));
    EXPECT_TRUE(shown("Canvas/Buttons"));
    EXPECT_TRUE(shown("Canvas/Controls"));
    EXPECT_TRUE(shown("PlayerCamera"));
    EXPECT_FALSE(viewVisible(ids().Applovin_Mrec_adUnitId));
    // The interstitial comes behind the wait panel.
    frames(13);
    EXPECT_TRUE(shown("AdWait"));
}

TEST_F(SessionTest, RemoveAdsDropsTheObjectiveInterstitialButNotThePauseOne) {
    play(0);
    // Set after the scene has started, so the purchase must be looked up when the objective is
    // closed, not remembered from the start.
    services->prefs.setInt("RemoveAds", 1);
    gm().OnStart();
    gm().ObjectiveOkBtn();
    // Forty frames go well past the 13 after which the wait panel shows when ads are on.
    for (int i = 0; i < 40; ++i) {
        frames(1);
        ASSERT_FALSE(shown("AdWait"));
        ASSERT_FALSE(services->ads.fullScreenShowing());
    }
    // Self-closing is turned off so that the pause ad is still up when it is checked; the test
    // then closes it by hand.
    services->ads.setAutoClose(engine::AutoClose::Off);
    gm().Pause();
    EXPECT_EQ(engine::time::scale(), 0);
    EXPECT_TRUE(shown("Canvas/Pause"));
    EXPECT_TRUE(services->ads.fullScreenShowing());
    services->ads.closeShowingAd();
    gm().Resume();
    EXPECT_EQ(engine::time::scale(), 1);
    EXPECT_FALSE(shown("Canvas/Pause"));
}

TEST_F(SessionTest, ARightGuessWinsAfterSevenSecondsWithTheBabyCamera) {
    // With one level unlocked, winning level 0 raises the total to 2.
    services->prefs.setInt("TotalLevelUnlocked", 1);
    toSeeking(0);
    // Changed behind the session's back, so the label still shows the older amount. The win then
    // pays 100 on top of 30, giving 130 in the store while the label stays as it was.
    services->prefs.setInt("TotalCoins", 30);
    const std::string label = text("Canvas/Coins");
    search(1, 0);
    EXPECT_EQ(text("Canvas/Babies"), "1/1");
    EXPECT_EQ(gm().essentials.failedTurns, 0);
    EXPECT_FALSE(shown("Canvas/Controls"));
    EXPECT_FALSE(shown("Canvas/Buttons"));
    // Gamelose1 is in the filter only to prove that a right guess never logs it.
    EXPECT_EQ(seq({"Gamewin", "GamewinAnimation", "Gamelose1"}), (std::vector<std::string>{"Gamewin", "GamewinAnimation"}));

    seconds(1.5);
    EXPECT_TRUE(shown("Level0/WinCam0"));
    seconds(2.5);
    EXPECT_FALSE(shown("Level0/WinCam0"));
    // The found baby landed on its spot.
    EXPECT_NEAR(obj("Level0/Hidden0").position().y, 1, 1e-4);
    EXPECT_EQ(obj("Level0/Hidden0").get<engine::AnimationController>()->state(), "Cheer");
    EXPECT_EQ(actions().current(), "Happy");
    EXPECT_FALSE(shown("Player/Marker"));
    engine::Object& endCam = *gm().Character[0].levelEndCamera;
    EXPECT_TRUE(endCam.activeSelf());
    // Child 0 of the end camera goes with a win and child 1 with a loss; the losing test expects
    // the opposite pair.
    EXPECT_TRUE(endCam.child(0)->activeSelf());
    EXPECT_FALSE(endCam.child(1)->activeSelf());

    // The steps so far add up to 1.5 + 2.5 + 2.95 = 6.95 s, just short of the seven; the next 0.1
    // s crosses it.
    seconds(2.95);
    EXPECT_FALSE(shown("Canvas/Complete"));
    seconds(0.1);
    EXPECT_TRUE(shown("Canvas/Complete"));
    EXPECT_EQ(text("Canvas/PrizeText"), "100");
    EXPECT_EQ(pref("TotalCoins"), 130);
    EXPECT_EQ(text("Canvas/Coins"), label);  // the labels follow with Next
    EXPECT_EQ(pref("TotalLevelUnlocked"), 2);
    EXPECT_TRUE(log.contains("unlock"));
    EXPECT_TRUE(viewVisible(ids().Applovin_Mrec_adUnitId));
}

TEST_F(SessionTest, TheLastBabyWinsAfterSixSecondsWithoutACameraAndReplaysUnlockNothing) {
    // Already beyond what this level could unlock, so the win must leave 5 alone and log no
    // unlock.
    services->prefs.setInt("TotalLevelUnlocked", 5);
    toSeeking(1);
    // Level 1 hides two babies, so the first find only counts and leaves the controls up; the win
    // starts with the second.
    search(2, 1);
    EXPECT_EQ(text("Canvas/Babies"), "1/2");
    EXPECT_TRUE(shown("Canvas/Controls"));
    search(1, 0);
    EXPECT_EQ(text("Canvas/Babies"), "2/2");
    seconds(5.95);
    EXPECT_FALSE(shown("Canvas/Complete"));
    seconds(0.1);
    EXPECT_TRUE(shown("Canvas/Complete"));
    EXPECT_EQ(pref("TotalCoins"), 120);
    EXPECT_EQ(pref("TotalLevelUnlocked"), 5);
    EXPECT_FALSE(log.contains("unlock"));
}

TEST_F(SessionTest, AHiddenBabyIndexThatNamesNoBabyCountsTheFindWithoutAReveal) {
    toSeeking(0);
    const engine::Vec3 before = obj("Level0/Hidden0").position();
    search(1);  // the place forgot SetHiddnBabyIndex: the index is still -1
    EXPECT_EQ(text("Canvas/Babies"), "1/1");
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.find("names no baby") != std::string::npos; }),
              1);
    seconds(6.1);  // without an entry there is no baby camera
    EXPECT_TRUE(shown("Canvas/Complete"));
    EXPECT_NEAR(obj("Level0/Hidden0").position().y, before.y, 1e-4);
}

TEST_F(SessionTest, ThreeWrongGuessesLoseAndOpenTheReviveOffer) {
    toSeeking(1);
    search(5);
    EXPECT_EQ(text("Canvas/Turns"), "1/3");
    EXPECT_TRUE(shown("WrongMove"));
    EXPECT_TRUE(shown("Player/Marker/Wrong"));
    // The second guess comes 0.5 s after the first. After another 0.6 s the first indicator run is
    // 1.1 s old and over, while the second is only 0.6 s old.
    seconds(0.5);
    search(6);
    seconds(0.6);
    // The first indicator run to end hides it.
    EXPECT_FALSE(shown("WrongMove"));
    EXPECT_EQ(gm().essentials.currentBabyFind, 0);
    search(7);
    EXPECT_EQ(text("Canvas/Turns"), "3/3");
    // Each wrong guess logs Gamelose1; the third logs Gamelose ahead of it, since it also ends the
    // level.
    EXPECT_EQ(seq({"Gamelose", "Gamelose1"}),
              (std::vector<std::string>{"Gamelose1", "Gamelose1", "Gamelose", "Gamelose1"}));
    EXPECT_FALSE(shown("Player/Marker"));
    EXPECT_FALSE(shown("Canvas/Controls"));
    engine::Object& endCam = *gm().Character[0].levelEndCamera;
    EXPECT_TRUE(endCam.activeSelf());
    EXPECT_FALSE(endCam.child(0)->activeSelf());
    EXPECT_TRUE(endCam.child(1)->activeSelf());
    EXPECT_EQ(actions().current(), "Sad");
    EXPECT_TRUE(find("GamePlay/SoundManager/Cry").get<engine::SoundSource>()->isPlaying());
    // The revive offer is due 3.5 s after the last guess, and is checked at 3.45 s and again at
    // 3.55 s.
    seconds(3.45);
    EXPECT_FALSE(shown("Canvas/Revive"));
    seconds(0.1);
    EXPECT_TRUE(shown("Canvas/Revive"));
    EXPECT_TRUE(viewVisible(ids().Applovin_Mrec_adUnitId));
}

TEST_F(SessionTest, NextStoresTheNextLevelAdvancesTheRotationAndReloads) {
    struct Case {
        int miniGame, written;
        bool reset;
    };
    // The counter goes up by one until it reaches 2 and then returns to 0 with a "reset" line. A
    // value past the end, such as 4, also returns to 0 instead of growing further.
    for (const Case& c : {Case{0, 1, false}, Case{1, 2, false}, Case{2, 0, true}, Case{4, 0, true}}) {
        SCOPED_TRACE("MiniGame " + std::to_string(c.miniGame));
        // The store is kept from one case to the next, so the coins are zeroed for the label to
        // read exactly 100 each time.
        services->prefs.setInt("TotalCoins", 0);
        toSeeking(0);
        // Set only after seeking has begun: with 2 or 4 stored at the load, the scene would open a
        // race and there would be no baby to find.
        services->prefs.setInt("MiniGame", c.miniGame);
        log.lines.clear();
        search(1, 0);
        seconds(7.1);
        ASSERT_TRUE(shown("Canvas/Complete"));
        seconds(2);  // the complete panel's interstitial comes and goes
        gm().Next();
        gm().Next();  // a second press does nothing
        // Still 1 after two presses; a second advance would have stored 2 and skipped a level.
        EXPECT_EQ(pref("SelectedLevel"), 1);
        EXPECT_TRUE(shown("CoinAnim"));
        EXPECT_FALSE(viewVisible(ids().Applovin_Mrec_adUnitId));
        // By now the coin animation has ended, and only then do the labels, the counter and the
        // loading panel follow.
        seconds(0.85);
        EXPECT_FALSE(shown("CoinAnim"));
        EXPECT_EQ(text("Canvas/Coins"), "100");
        EXPECT_EQ(pref("MiniGame"), c.written);
        EXPECT_EQ(log.contains("reset"), c.reset);
        EXPECT_TRUE(shown("Canvas/Loading"));
        seconds(3.1);
        EXPECT_EQ(rt->activeScene()->name(), "GamePlay");
        EXPECT_EQ(gm().essentials.SelectedLevel, 1);
    }
}

TEST_F(SessionTest, NextAfterTheLastLevelGoesHome) {
    toSeeking(1);
    search(1, 0);
    search(2, 1);
    seconds(8.1);
    gm().Next();
    // One past the last index, 1. The value is stored as it is, and a later session start falls
    // back to the nearest level.
    EXPECT_EQ(pref("SelectedLevel"), 2);
    // Covers the 0.85 s allowed for the coins plus the 3.1 s allowed for loading in the test
    // above, 3.95 s together.
    seconds(4);
    EXPECT_EQ(rt->activeScene()->name(), "MainMenu");
}

TEST_F(SessionTest, CoinsRefreshBothLabelsAndRestartReloadsTheLevel) {
    play(0);
    services->prefs.setInt("TotalCoins", 40);
    // Adding nothing still refreshes the labels, which makes it the way to show a balance that was
    // changed directly in the store. The calls after it give 40 + 25 - 15 = 50.
    gm().AdCoins(0);
    EXPECT_EQ(text("Canvas/Coins"), "40");
    gm().AdCoins(25);
    gm().DeductCoins(15);
    EXPECT_EQ(pref("TotalCoins"), 50);
    EXPECT_EQ(gm().coins.totalcoins, 50);
    EXPECT_EQ(text("Canvas/Coins"), "50");
    EXPECT_EQ(text("Canvas/Revive/Coins"), "50");

    gm().OnStart();  // time scale 0 at the objective: Restart sets it back first
    gm().Restart();
    EXPECT_EQ(engine::time::scale(), 1);
    seconds(3.1);
    EXPECT_EQ(rt->activeScene()->name(), "GamePlay");
    EXPECT_FALSE(gm().essentials.skipCenimatic);
    gm().Home();
    seconds(3.1);
    EXPECT_EQ(rt->activeScene()->name(), "MainMenu");
    // The static instance must not outlive its scene, or code in the menu would reach a session
    // that is gone.
    EXPECT_FALSE(Tamsel_GameplayManager::Instance);
}

TEST_F(SessionTest, DoorOpenParticleLeavesAPuffAtTheDoor) {
    play(0);
    gm().DoorOpenParticle(&obj("Spawn0"));
    engine::Object* puff = nullptr;
    // The puff is looked for among the scene's roots, so it must not be a child of the door object
    // it was placed at.
    for (std::size_t i = 0; i < rt->activeScene()->rootCount(); ++i)
        if (rt->activeScene()->root(i)->name() == "Puff") puff = rt->activeScene()->root(i);
    ASSERT_NE(puff, nullptr);
    EXPECT_NEAR(puff->position().z, 3, 1e-4);
    EXPECT_NEAR(puff->eulerAngles().y, 90, 1e-2);
}

}  // namespace
