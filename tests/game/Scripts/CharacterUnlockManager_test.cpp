// The character unlock meter of the complete panel, from its prefab: one step
// of its cycle per showing, and the unlock of the character on offer by a
// rewarded ad.
#include <gtest/gtest.h>

#include "Scripts/CharacterUnlockManager.h"
#include "menu_fixture.h"

namespace {

class CharacterUnlock : public menutest::CompletePanelTest {
protected:
    void SetUp() override {
        // A store as the menu leaves it: the first dad and mum owned.
        services->prefs.setInt("CurrentGun0", 1);
        services->prefs.setInt("CurrentGun5", 1);
        openScene("CharacterUnlockMeter");
    }
    CharacterUnlockManager& meter() { return *at(".").get<CharacterUnlockManager>(); }
    bool shown(const std::string& path) { return at(path).activeInHierarchy(); }
    float fill(int character) {
        return at("Characters/" + std::to_string(character) + "/Meter").get<engine::FillImage>()->fill();
    }
    std::string message() { return at("Message").get<engine::Text>()->text; }
    void reshow() {
        showPanel(false);
        frames(1);
        showPanel(true);
    }
};

TEST_F(CharacterUnlock, FirstShowingFillsHalfWayAndOffersToLeave) {
    showPanel(true);
    // The first locked character in index order is on offer.
    EXPECT_TRUE(shown("Characters/1"));
    EXPECT_FALSE(shown("Characters/0"));
    seconds(0.98);
    EXPECT_EQ(filler(), 0.0f);
    seconds(0.04);
    EXPECT_EQ(filler(), 0.5f);
    EXPECT_TRUE(shown("HalfEffect"));
    EXPECT_FALSE(shown("Message"));
    seconds(1.5);
    EXPECT_TRUE(shown("Message"));
    EXPECT_EQ(message(), "50 % Unlocked");
    EXPECT_FALSE(shown("LeaveButton"));
    seconds(0.94);  // 3.48 s in
    EXPECT_LT(fill(1), 0.5f);
    seconds(0.07);  // within frames of 3.5 s: the last step lands exactly on the half
    EXPECT_EQ(fill(1), 0.5f);
    EXPECT_TRUE(shown("LeaveButton"));
    EXPECT_FALSE(shown("UnlockButton"));
}

TEST_F(CharacterUnlock, CycleGoesHalfFullAndStartsAgainAfterADeclinedOffer) {
    showPanel(true);
    seconds(4);
    ASSERT_EQ(filler(), 0.5f);

    // Second showing: full, the offer when the bar is full, the decline 3 s later.
    reshow();
    seconds(1.02);
    EXPECT_EQ(filler(), 1.0f);
    seconds(1.5);
    EXPECT_EQ(message(), "Congartulations character is Unlocked");
    EXPECT_TRUE(shown("Message"));
    EXPECT_FALSE(shown("UnlockButton"));
    seconds(1.0);  // the bar went on from half: full 3.5 s in
    EXPECT_EQ(fill(1), 1.0f);
    EXPECT_TRUE(shown("UnlockButton"));
    EXPECT_FALSE(shown("LeaveButton"));
    EXPECT_FALSE(shown("NoThanksButton"));
    seconds(3.0);
    EXPECT_TRUE(shown("NoThanksButton"));
    // Declined: the meter closes and nothing is owned.
    at("NoThanksButton").get<engine::Button>()->click();
    EXPECT_EQ(pref("CurrentGun1"), 0);

    // Third showing: reset to empty on enabling, half full a second later.
    showPanel(false);
    frames(1);
    at(".").setActive(true);
    showPanel(true);
    EXPECT_EQ(filler(), 0.0f);
    seconds(1.02);
    EXPECT_EQ(filler(), 0.5f);
}

TEST_F(CharacterUnlock, AWatchedAdUnlocksAndSelectsTheCharacterAndClosesTheMeter) {
    services->prefs.setFloat("gunsFiller", 0.5f);
    showPanel(true);
    seconds(6);
    ASSERT_TRUE(shown("UnlockButton"));
    for (bool watched : {false, true}) {
        SCOPED_TRACE(watched);
        at("UnlockButton").get<engine::Button>()->click();
        EXPECT_TRUE(find("Complete/SoundManager/Click").get<engine::SoundSource>()->isPlaying());
        ASSERT_TRUE(watched ? services->ads.finishShowingAd() : services->ads.closeShowingAd());
        frames(1);
        EXPECT_EQ(pref("CurrentGun1"), watched ? 1 : 0);
        EXPECT_EQ(pref("SelectedGun"), watched ? 1 : 0);
        EXPECT_EQ(shown("UnlockButton"), !watched);
        EXPECT_EQ(shown("UnlockEffect"), watched);
        seconds(1);  // the next rewarded ad loads meanwhile
    }
    EXPECT_TRUE(at(".").activeSelf());
    seconds(1.05);
    EXPECT_FALSE(at(".").activeSelf());
}

TEST_F(CharacterUnlock, EveryCharacterOwnedClosesTheMeterAtOnce) {
    for (int i = 0; i < 10; ++i) services->prefs.setInt("CurrentGun" + std::to_string(i), 1);
    showPanel(true);
    EXPECT_FALSE(at(".").activeSelf());
    seconds(2);
    EXPECT_EQ(filler(), 0.0f);
}

TEST_F(CharacterUnlock, ADisplayNotNamedByItsIndexUnlocksNothing) {
    at("Characters/1").setName("Leo");
    services->prefs.setFloat("gunsFiller", 0.5f);
    showPanel(true);
    seconds(6);
    at("UnlockButton").get<engine::Button>()->click();
    ASSERT_TRUE(services->ads.finishShowingAd());
    frames(1);
    EXPECT_TRUE(log.contains("is not named by its index"));
    EXPECT_EQ(pref("SelectedGun"), 0);
    EXPECT_TRUE(shown("UnlockButton"));
}

}  // namespace
