// The saved keys on the store: what a fresh install reads, the one float key,
// the ownership key family, and the daily reward total saved at once.
#include <gtest/gtest.h>

#include <climits>

#include "Scripts/SavedProgress.h"
#include "support/game_services.h"
#include "support/test_runtime.h"

namespace {

// Fixture for the saved keys. The tests write through the saved helpers and read back from the raw
// store under literal key names, so renaming a key or changing its type breaks a test instead of
// quietly losing a player's progress.
class SavedProgress : public test::RuntimeTest {
protected:
    engine::PrefStore& prefs() { return services->prefs; }
};

TEST_F(SavedProgress, AFreshInstallReadsZeroForEveryKey) {
    for (saved::IntKey key : {saved::TotalCoins, saved::TotalLevelUnlocked, saved::SelectedLevel, saved::SelectedGun,
                              saved::RemoveAds, saved::MiniGame, saved::gameID, saved::MY_REWARD_KEY, saved::Privacy,
                              saved::Quality})
        EXPECT_EQ(saved::read(key), 0) << key.name;
    EXPECT_EQ(saved::read(saved::gunsFiller), 0.0f);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(saved::read(saved::CurrentGun(i)), 0) << i;
    // Asking for a missing key must not create it: after the reads above the store still holds no
    // entry at all.
    EXPECT_TRUE(prefs().entries().empty()) << "reading writes nothing";
}

TEST_F(SavedProgress, KeysAreStoredUnderTheirNamesWithTheirTypes) {
    saved::write(saved::gunsFiller, 0.5f);
    saved::setFlag(saved::RemoveAds);
    saved::write(saved::CurrentGun(5), 1);
    saved::write(saved::CurrentGun(12), 1);

    EXPECT_EQ(prefs().getFloat("gunsFiller"), 0.5f);
    // The default of -1 tells a missing int entry from a stored 0, which a plain getInt could not
    // show.
    EXPECT_EQ(prefs().getInt("gunsFiller", -1), -1) << "gunsFiller is a float, never an int";
    EXPECT_EQ(prefs().getInt("RemoveAds"), 1);
    EXPECT_EQ(prefs().getInt("CurrentGun5"), 1);
    EXPECT_EQ(prefs().getInt("CurrentGun12"), 1) << "plain decimal, no padding";
    EXPECT_EQ(saved::CurrentGun(0), "CurrentGun0");
    EXPECT_EQ(saved::read(saved::CurrentGun(5)), 1);
    EXPECT_EQ(saved::read(saved::gunsFiller), 0.5f);
}

TEST_F(SavedProgress, TheRewardTotalGrowsAndIsSavedRightAway) {
    saved::AddToRewardTotal(100);
    EXPECT_EQ(prefs().getInt("MY_REWARD_KEY"), 100);
    EXPECT_FALSE(prefs().dirty()) << "saved at once, not left to the end of the frame";

    // This leaves the store dirty beforehand, so the clean flag after the next claim shows that
    // AddToRewardTotal flushed the store itself. The flag covers the whole store, so the pending
    // coins go out with it.
    saved::write(saved::TotalCoins, 5);  // an ordinary write waits for the store's own flush
    EXPECT_TRUE(prefs().dirty());
    saved::AddToRewardTotal(1);  // a claim that pays no coins still counts
    EXPECT_EQ(prefs().getInt("MY_REWARD_KEY"), 101);
    EXPECT_FALSE(prefs().dirty());
}

TEST_F(SavedProgress, RunningTotalsStopAtTheEndsOfTheRange) {
    // One below the limit, so adding 400 would overflow a signed int, which is undefined behaviour
    // in C++; the total has to stop at INT_MAX instead.
    prefs().setInt("MY_REWARD_KEY", INT_MAX - 1);
    saved::AddToRewardTotal(400);
    EXPECT_EQ(prefs().getInt("MY_REWARD_KEY"), INT_MAX);
    EXPECT_EQ(saved::addSaturated(INT_MIN, -1), INT_MIN);
    // Sums inside the range stay plain arithmetic, also across zero.
    EXPECT_EQ(saved::addSaturated(-3, 5), 2);
}

}  // namespace
