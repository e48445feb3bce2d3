// The revive offer after a lost level: the five-second countdown and its end,
// the coin price, the rewarded ad, and what a revive restores.
#include <gtest/gtest.h>

#include <string>

#include "Scripts/Tamsel_Revive.h"
#include "engine/audio/sound_source.h"
#include "gameplay_scene.h"

namespace {

class ReviveTest : public gptest::GameplayTest {
protected:
    ReviveTest() { services->ads.setAutoClose(engine::AutoClose::Skip); }

    // Level 1 with one baby found, then lost; the offer is open.
    void lose() {
        search(1, 0);
        for (int place : {7, 8, 9}) search(place);
        seconds(3.55);
        ASSERT_TRUE(shown("Canvas/Revive"));
    }
    void toOffer() {
        toSeeking(1);
        lose();
    }
    Tamsel_Revive& offer() { return *obj("Canvas/Revive").get<Tamsel_Revive>(); }
    bool interstitialShowing() {
        auto s = services->ads.showingAd();
        return s && s->format == engine::AdFormat::Interstitial;
    }
};

TEST_F(ReviveTest, TheOfferCountsDownFromFourAndExpiresToTheFailPanel) {
    toOffer();
    EXPECT_EQ(text("Canvas/Revive/Price"), "150");
    EXPECT_EQ(text("Canvas/Revive/Counter"), "4");
    seconds(4.9);
    EXPECT_TRUE(shown("Canvas/Revive"));
    EXPECT_FALSE(log.contains("levelFAil"));
    seconds(0.1);
    EXPECT_FALSE(shown("Canvas/Revive"));
    EXPECT_TRUE(shown("Canvas/Fail"));
    EXPECT_TRUE(log.contains("levelFAil"));
    EXPECT_TRUE(interstitialShowing());
    EXPECT_FALSE(find("GamePlay/SoundManager/Cry").get<engine::SoundSource>()->isPlaying());
    EXPECT_EQ(offer().timeRemaining, 5);
}

TEST_F(ReviveTest, CoinsBuyARevivePriceExactlyAndTooFewAreRefused) {
    toOffer();
    services->prefs.setInt("TotalCoins", 149);
    offer().Buy();
    EXPECT_TRUE(shown("Canvas/Revive/Short"));
    EXPECT_TRUE(shown("Canvas/Revive"));
    EXPECT_EQ(pref("TotalCoins"), 149);

    services->prefs.setInt("TotalCoins", 150);
    offer().Buy();
    EXPECT_EQ(pref("TotalCoins"), 0);
    EXPECT_EQ(text("Canvas/Coins"), "0");
    EXPECT_FALSE(shown("Canvas/Revive"));
    EXPECT_TRUE(shown("Canvas/Controls"));
    EXPECT_TRUE(shown("Canvas/Buttons"));
    EXPECT_TRUE(shown("Player/Marker"));
    EXPECT_FALSE(gm().Character[0].levelEndCamera->activeSelf());
    EXPECT_EQ(text("Canvas/Turns"), "0/3");
    EXPECT_EQ(gm().essentials.currentBabyFind, 1);
    EXPECT_FALSE(viewVisible(ids().Applovin_Mrec_adUnitId));
    EXPECT_FALSE(find("GamePlay/SoundManager/Cry").get<engine::SoundSource>()->isPlaying());

    // A second loss in the session gets a fresh five seconds.
    for (int place : {7, 8, 9}) search(place);
    seconds(3.55);
    ASSERT_TRUE(shown("Canvas/Revive"));
    seconds(4.9);
    EXPECT_TRUE(shown("Canvas/Revive"));
    seconds(0.2);
    EXPECT_TRUE(shown("Canvas/Fail"));
}

TEST_F(ReviveTest, ARewardedAdRevivesOnlyWhenItPays) {
    toOffer();
    offer().Revive();
    ASSERT_TRUE(services->ads.closeShowingAd());  // skipped: no reward, the countdown goes on
    frames(2);
    EXPECT_TRUE(shown("Canvas/Revive"));
    seconds(1.5);  // the next rewarded ad loads
    EXPECT_TRUE(shown("Canvas/Revive"));
    offer().Revive();
    ASSERT_TRUE(services->ads.finishShowingAd());
    frames(2);
    EXPECT_FALSE(shown("Canvas/Revive"));
    EXPECT_EQ(text("Canvas/Turns"), "0/3");
    seconds(6);
    EXPECT_FALSE(shown("Canvas/Fail"));
    // And the level can still be won: one baby is still missing.
    search(2, 1);
    seconds(6.1);
    EXPECT_TRUE(shown("Canvas/Complete"));
}

}  // namespace
