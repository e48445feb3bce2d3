// The reward multiplier meter of the complete panel, from its prefab: the
// swing reports each zone's multiplier, and a claim watched to its reward pays
// the level's prize times the zone on top of the prize and moves on.
#include <gtest/gtest.h>

#include <algorithm>

#include "Scripts/RewardMeterPointer.h"
#include "Scripts/Tamsel_GameplayManager.h"
#include "engine/anim/animation_controller.h"
#include "menu_fixture.h"

namespace {

class RewardMeter : public menutest::CompletePanelTest {
protected:
    void SetUp() override {
        services->prefs.setInt("TotalCoins", 140);  // the prize of level 2, paid at completion
        // The session's side of the claim only: its scene start is not needed here.
        openScene("RewardMultiplierMeter", R"(,
          { "name": "Session", "components": [ { "class": "Tamsel_GameplayManager", "enabled": false,
              "essentials": { "LevelPrize": [100, 120, 140, 160, 180, 200, 225, 250, 275, 300], "SelectedLevel": 2,
                              "nextbtn": true, "coinAnim": "/CoinAnim" },
              "coins": { "GameplayCoins": "/Coins" }, "texts": { "GameREviveCoinText": "/ReviveCoins" } } ] },
          { "name": "CoinAnim", "active": false },
          { "name": "Coins", "components": [ { "class": "Text" } ] },
          { "name": "ReviveCoins", "components": [ { "class": "Text" } ] })");
    }
    RewardMeterPointer& pointer() { return *at("Pointer").get<RewardMeterPointer>(); }
    std::string claimLabel() { return at("ClaimButton/Label").get<engine::Text>()->text; }
    std::vector<std::string> multipliers() const {
        std::vector<std::string> out;
        for (const auto& l : log.lines)
            if (l.size() == 2 && l[1] == 'x') out.push_back(l);
        return out;
    }
};

TEST_F(RewardMeter, TheSwingReportsEachZoneOnceASecondEachWay) {
    showPanel(true);
    seconds(2.05);
    EXPECT_EQ(multipliers(), (std::vector<std::string>{"2x", "3x", "4x", "5x", "4x", "3x", "2x", "3x", "4x", "5x",
                                                       "4x", "3x", "2x"}));
    // 2.05 s in the pointer is back on the first zone, the only one lit.
    EXPECT_EQ(claimLabel(), "280");
    EXPECT_EQ(pointer().totalREward, 280);
    for (int z = 0; z < 7; ++z) EXPECT_EQ(at("Pointer/Zone" + std::to_string(z) + "/Lit").activeSelf(), z == 0) << z;
}

TEST_F(RewardMeter, AClaimOnTheThreeZonePaysThreeTimesThePrizeAndAdvances) {
    showPanel(true);
    seconds(0.25);  // on the second zone
    ASSERT_EQ(multipliers().back(), "3x");
    EXPECT_EQ(claimLabel(), "420");
    at("ClaimButton").get<engine::Button>()->click();
    ASSERT_TRUE(services->ads.finishShowingAd());
    frames(1);
    EXPECT_EQ(pref("TotalCoins"), 140 + 420);
    EXPECT_FALSE(at("Pointer").get<engine::AnimationController>()->enabled());
    // The advance has begun: the next level is stored and the coin animation plays.
    EXPECT_EQ(pref("SelectedLevel"), 3);
    EXPECT_TRUE(find("Complete/CoinAnim").activeSelf());
}

TEST_F(RewardMeter, AClaimClosedEarlyPaysNothingAndTheSwingGoesOn) {
    showPanel(true);
    seconds(0.25);
    at("ClaimButton").get<engine::Button>()->click();
    ASSERT_TRUE(services->ads.closeShowingAd());
    frames(1);
    EXPECT_EQ(pref("TotalCoins"), 140);
    EXPECT_EQ(pref("SelectedLevel"), 0);
    EXPECT_TRUE(at("Pointer").get<engine::AnimationController>()->enabled());
    const auto before = multipliers().size();
    seconds(0.5);
    EXPECT_GT(multipliers().size(), before);
}

TEST_F(RewardMeter, ARewardBeforeAnyReportPaysTheSceneAmountAndStillAdvances) {
    // The panel stays hidden, so the swing has reported nothing.
    pointer().reward();
    EXPECT_EQ(pref("TotalCoins"), 140);
    EXPECT_EQ(pref("SelectedLevel"), 3);
}

}  // namespace
