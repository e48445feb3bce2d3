// The main menu as the player meets it: the real scene behind the real start-up
// chain, driven through the manager's operations as its buttons call them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>

#include "engine/audio/audio_system.h"
#include "engine/services/daily_calendar.h"
#include "engine/services/reward_calendar.h"
#include "Scripts/Tamsel_Setting.h"
#include "engine/ui/contrast.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_root.h"
#include "menu_fixture.h"

namespace {

using menutest::MenuTest;
using AdEnd = MenuTest::AdEnd;

// The tests compare these tints exactly with the colour of malebtn and femaleBtn: green on the tab
// of the group the displayed character belongs to, white on the other one.
constexpr engine::Color kGreen{0, 1, 0, 1};
constexpr engine::Color kWhite{1, 1, 1, 1};

// Each test seeds services->prefs, opens the menu on them, calls the manager and reads the outcome
// back from prefs, labels and visible objects. The seeding comes first because the menu shows what
// it finds stored when it opens. Tests that loop over cases open the menu again in each round on
// the same services, so they clear the prefs themselves.
class MainMenu : public MenuTest {};

TEST_F(MainMenu, FirstLaunchShowsNoCoinsOwnsTheFirstDadAndMumAndOpensLevelOne) {
    openMenu();
    expectCoins(0);
    EXPECT_EQ(pref("TotalLevelUnlocked"), 1);
    // Ids 0 to 4 are the dads and 5 to 9 the mums, so 0 and 5 are the first of each. The condition
    // groups as (i == 0 || i == 5) ? 1 : 0.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(pref("CurrentGun" + std::to_string(i)), i == 0 || i == 5 ? 1 : 0) << i;
    EXPECT_TRUE(shown("MainMenuPanel"));

    menu().Play();
    EXPECT_FALSE(shown("MainMenuPanel"));
    EXPECT_TRUE(shown("GunsModel/0"));
    EXPECT_TRUE(shown("GunSelectionPanel/SelectBtn"));
    EXPECT_FALSE(shown("GunSelectionPanel/BuyBtn"));
    EXPECT_FALSE(shown("GunSelectionPanel/Price"));
    EXPECT_TRUE(shown("GunSelectionPanel/MaleMark"));
    EXPECT_EQ(menu().gunSelectionData.malebtn->color, kGreen);
    EXPECT_EQ(menu().gunSelectionData.femaleBtn->color, kWhite);

    menu().selectGun();
    EXPECT_EQ(pref("SelectedGun"), 0);
    EXPECT_TRUE(shown("LevelSelectionPanel"));
    EXPECT_FALSE(shown("GunsModel"));
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(label(level(i) + "/Caption"), "LEVEL 0" + std::to_string(i + 1));
        EXPECT_EQ(interactable(level(i)), i == 0);
        EXPECT_EQ(shown(level(i) + "/Lock"), i != 0);
        // The ad offer sits on the first locked level alone: with one level open that is index 1,
        // and once two are open it moves to index 2.
        EXPECT_EQ(shown(level(i) + "/UnlockByAd"), i == 1);
        EXPECT_EQ(shown(level(i) + "/Unlocked"), i == 0);
    }
    // The zero is a fixed prefix and not padding, so the tenth caption has three digits. It is
    // spelled out here because the loop builds its expectation with the same formula.
    EXPECT_EQ(label(level(9) + "/Caption"), "LEVEL 010");
    // With one level open its status group keeps its first look.
    EXPECT_TRUE(shown(level(0) + "/Status/New"));
    EXPECT_FALSE(shown(level(1) + "/Status"));

    // Level 0 pulses up towards 1.1, the unlock element of level 1 down towards 0.8.
    seconds(0.2);
    EXPECT_GT(at(level(0)).localScale().x, 1.05f);
    EXPECT_LE(at(level(0)).localScale().x, 1.1f);
    EXPECT_LT(at(level(1) + "/UnlockByAd").localScale().x, 0.9f);
    EXPECT_GE(at(level(1) + "/UnlockByAd").localScale().x, 0.8f);
    // Level 2 is locked and carries no ad offer, so nothing animates it and its scale can be
    // compared exactly.
    EXPECT_EQ(at(level(2)).localScale().x, 1.0f);
}

TEST_F(MainMenu, DailyRewardPanelOpensTwoSecondsInWithoutAnAppOpenAd) {
    openMenu();
    EXPECT_FALSE(shown("DailyReward"));
    // The two checks stand a tenth of a second either side of the two-second mark, so the length
    // of a frame cannot decide the result.
    seconds(1.9);
    EXPECT_FALSE(shown("DailyReward"));
    seconds(0.2);
    EXPECT_TRUE(shown("DailyReward"));
    EXPECT_FALSE(services->ads.fullScreenShowing());
}

TEST_F(MainMenu, DailyRewardPanelWaitsForTheAppOpenAdToClose) {
    openMenu(true);
    seconds(2.1);
    // Asserted first, because a panel that is still hidden proves waiting only while an ad really
    // covers the menu.
    ASSERT_TRUE(services->ads.fullScreenShowing());
    EXPECT_FALSE(shown("DailyReward"));
    ASSERT_TRUE(services->ads.closeShowingAd());
    frames(1);
    EXPECT_TRUE(shown("DailyReward"));
}

TEST_F(MainMenu, BuyingPaysAnExactBalanceAndRefusesOneCoinShort) {
    struct Case {
        int coins;
        bool bought;
    };
    // Character 1 costs 400. A balance of 400 must end at 0, and 399 must stay 399 with nothing
    // bought.
    for (Case c : {Case{400, true}, Case{399, false}}) {
        SCOPED_TRACE(c.coins);
        // The first round ends with CurrentGun1 stored as 1. Left in place, it would make the
        // character owned already in the second round, with no buy button to test.
        services->prefs.deleteAll();
        services->prefs.setInt("TotalCoins", c.coins);
        openMenu();
        menu().Play();
        menu().SelectChacter(1);
        EXPECT_TRUE(shown("GunSelectionPanel/BuyBtn"));
        EXPECT_EQ(label("GunSelectionPanel/Price"), "400");
        frames(30);  // the click of Play has played out
        menu().BuyGun();
        EXPECT_TRUE(clicked());
        EXPECT_EQ(pref("CurrentGun1"), c.bought ? 1 : 0);
        EXPECT_EQ(pref("TotalCoins"), c.bought ? 0 : c.coins);
        expectCoins(c.bought ? 0 : c.coins);
        EXPECT_EQ(shown("GunSelectionPanel/SelectBtn"), c.bought);
        EXPECT_EQ(shown("GunSelectionPanel/BuyBtn"), !c.bought);
        EXPECT_EQ(shown("InsufficientCoins"), !c.bought);
        // A refusal hides the whole GunsModel group while the popup is up, and not just the
        // buttons of the shop.
        EXPECT_EQ(shown("GunsModel"), c.bought);
        if (!c.bought) {
            // The popup's OK brings the display back.
            at("InsufficientCoins/Panel/OkButton").get<engine::Button>()->click();
            EXPECT_FALSE(shown("InsufficientCoins"));
            EXPECT_TRUE(shown("GunsModel/1"));
        }
    }
}

TEST_F(MainMenu, RewardedUnlocksGrantOnlyAWatchedAd) {
    // Pairs a request for a reward with the check for everything it must grant, so that all three
    // rewards run through the same ad outcomes.
    struct Unlock {
        const char* what;
        std::function<void(Tamsel_MainMenuManager&)> ask;
        std::function<bool(MenuTest&)> granted;
    };
    const Unlock unlocks[] = {
        {"level", [](Tamsel_MainMenuManager& m) { m.LevelSelectionrewardAD(1); },
         [](MenuTest& t) {
             // Level 1 opens when the stored count goes from 1 to 2. Its lock must go, and the ad
             // offer must move on to level 2.
             return t.pref("TotalLevelUnlocked") == 2 && t.interactable(t.level(1)) &&
                    !t.activeSelf(t.level(1) + "/Lock") && t.activeSelf(t.level(2) + "/UnlockByAd");
         }},
        {"character", [](Tamsel_MainMenuManager& m) { m.WtachToUnlockGun(); },
         [](MenuTest& t) { return t.pref("CurrentGun3") == 1 && t.shown("GunSelectionPanel/SelectBtn"); }},
        {"coins", [](Tamsel_MainMenuManager& m) { m.AdCoins(200); },
         [](MenuTest& t) { return t.pref("TotalCoins") == 200 && t.label("MainMenuPanel/CoinBar/Coins") == "200"; }},
    };
    enum class Outcome { Watched, Skipped, Missing };
    // Missing last: a rewarded ad takes a while to load again after a no-fill.
    for (Outcome o : {Outcome::Watched, Outcome::Skipped, Outcome::Missing}) {
        for (const Unlock& u : unlocks) {
            // A failure in the skipped coins round is traced as "coins 1", the number being the
            // position in Outcome.
            SCOPED_TRACE(std::string(u.what) + " " + std::to_string(static_cast<int>(o)));
            services->prefs.deleteAll();
            // The policy belongs to the shared services, so it is set in every round before the
            // menu opens. Watched and Skipped both need an ad that fills and differ only in how
            // endAd finishes it.
            services->ads.setPolicy(engine::AdFormat::Rewarded,
                                    o == Outcome::Missing ? engine::AdPolicy::noFill() : engine::AdPolicy::fill());
            openMenu();
            seconds(1);  // the next rewarded ad has loaded
            menu().Play();
            // WtachToUnlockGun takes no id and works on the character on display, so 3 has to be
            // selected for CurrentGun3 to be the one granted.
            menu().SelectChacter(3);
            // The detour opens the level list once and returns to the shop, where the character
            // case looks for SelectBtn.
            menu().selectGun();
            menu().ReturntoGunSelection();
            u.ask(menu());
            if (o == Outcome::Missing) {
                // Without a fill there is no ad to end, so this branch must not reach endAd. It
                // lets one frame pass instead.
                EXPECT_FALSE(services->ads.fullScreenShowing());
                frames(1);
            } else {
                endAd(o == Outcome::Watched ? AdEnd::Reward : AdEnd::Skip);
            }
            EXPECT_EQ(u.granted(*this), o == Outcome::Watched);
            // granted turns false as soon as one of its parts fails, which could hide a partial
            // grant such as coins paid without the label following. The stored values are
            // therefore checked one by one as well.
            if (o != Outcome::Watched) {
                EXPECT_EQ(pref("TotalLevelUnlocked"), 1);
                EXPECT_EQ(pref("CurrentGun3"), 0);
                EXPECT_EQ(pref("TotalCoins"), 0);
            }
        }
    }
}

// The calendar's standing as if the days before `day` were claimed on the
// days before today.
void claimedUpTo(engine::PrefStore& prefs, int day) {
    if (day <= 1) return;
    // The calendar keeps its date as a count of days, so the local date is turned into days since
    // the epoch and yesterday is simply one less.
    const int today = static_cast<int>(
        std::chrono::sys_days{engine::DailyCalendar::localToday()}.time_since_epoch().count());
    prefs.setInt(engine::DailyCalendar::kLastDayKey, day - 1);
    prefs.setInt(engine::DailyCalendar::kLastDateKey, today - 1);
}

TEST_F(MainMenu, DailyClaimsPayCoinsOnDaysOneToFiveAndTheMumLilyOnDaySix) {
    // The last entry is one character and not one coin. Day 6 logs "Character" and "1" and leaves
    // the coins at 50.
    const int amounts[] = {100, 150, 200, 300, 400, 1};
    for (int day = 1; day <= 6; ++day) {
        SCOPED_TRACE(day);
        services->prefs.deleteAll();
        services->prefs.setInt("TotalCoins", 50);
        // Starting from 1000 shows that the claim adds to this total and does not overwrite it. It
        // grows on day 6 too, to 1001.
        services->prefs.setInt("MY_REWARD_KEY", 1000);
        claimedUpTo(services->prefs, day);
        openMenu();
        menu().Play();
        menu().SelectChacter(3);
        // Cleared after the setup, because the log is compared as a whole below and may hold
        // nothing but the lines of the claim.
        log.lines.clear();
        auto* calendar = at("DailyReward/Calendar").get<engine::RewardCalendar>();
        // If the manager listened to another calendar, the claim would succeed and pay nothing, so
        // this is settled before any payout is checked.
        ASSERT_EQ(menu().subscribedCalendar(), calendar);
        ASSERT_EQ(calendar->Claim(), day);
        const int amount = amounts[day - 1];
        // The order counts as well as the text: day 2 must log "Coins", "150" and "day2claimed",
        // with nothing in between or after.
        const std::vector<std::string> expected = {day == 6 ? "Character" : "Coins", std::to_string(amount),
                                                   "day" + std::to_string(day) + "claimed"};
        EXPECT_EQ(log.lines, expected);
        EXPECT_EQ(pref("MY_REWARD_KEY"), 1000 + amount);
        if (day < 6) {
            EXPECT_EQ(pref("TotalCoins"), 50 + amount);
            expectCoins(50 + amount);
        } else {
            EXPECT_EQ(pref("TotalCoins"), 50);
            EXPECT_EQ(pref("CurrentGun8"), 1);
            // The stored SelectedGun and the field of the same name in gunSelectionData are
            // separate. The gift changes the stored one to 8 and leaves the field at 3.
            EXPECT_EQ(pref("SelectedGun"), 8);
            // The shop still shows the character it showed.
            EXPECT_EQ(menu().gunSelectionData.SelectedGun, 3);
            EXPECT_TRUE(shown("GunsModel/3"));
        }
        // One claim a day.
        EXPECT_FALSE(calendar->Claim());
    }
}

TEST_F(MainMenu, ADayOutsideTheCalendarIsRefusedAndPaysNothing) {
    openMenu();
    log.lines.clear();
    // The handler is called directly, since the calendar's own cycle ends at day 6. The refusal is
    // read from the log, and the untouched totals show that it comes before any payment.
    rt->guarded(menu(), "OnClaimPrizeDailyRewards", [this] { menu().OnClaimPrizeDailyRewards(7); });
    EXPECT_TRUE(log.contains("day 7 is outside the cycle of 6 days"));
    EXPECT_FALSE(log.contains("day7claimed"));
    EXPECT_EQ(pref("MY_REWARD_KEY"), 0);
    EXPECT_EQ(pref("TotalCoins"), 0);
}

TEST_F(MainMenu, ADisabledMenuHearsNoClaims) {
    openMenu();
    menu().setEnabled(false);
    // The claim itself still succeeds and returns day 1, because the calendar does not depend on
    // the manager. Only the payout is left out.
    EXPECT_EQ(at("DailyReward/Calendar").get<engine::RewardCalendar>()->Claim(), 1);
    EXPECT_EQ(pref("TotalCoins"), 0);
    EXPECT_EQ(pref("MY_REWARD_KEY"), 0);
}

TEST_F(MainMenu, UnlockEverythingOnAFreshInstallShowsAtOnce) {
    openMenu();
    menu().Play();
    // Character 7 is not owned on a fresh install, so the buy button is up beforehand and its
    // disappearance shows that the open shop was refreshed.
    menu().SelectChacter(7);
    menu().selectGun();
    menu().ReturntoGunSelection();
    EXPECT_TRUE(shown("GunSelectionPanel/BuyBtn"));
    menu().UnlockEveryThing();
    EXPECT_EQ(pref("RemoveAds"), 1);
    EXPECT_EQ(pref("TotalLevelUnlocked"), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(pref("CurrentGun" + std::to_string(i)), 1) << i;
        EXPECT_TRUE(interactable(level(i))) << i;
        // The shop is in front here, not the level list, so the check asks for the state of the
        // object itself and not for what is visible on screen.
        EXPECT_FALSE(activeSelf(level(i) + "/UnlockByAd")) << i;
        EXPECT_FALSE(activeSelf(level(i) + "/Lock")) << i;
        // Every open level shows its second status look once two are open.
        EXPECT_TRUE(activeSelf(level(i) + "/Status/Star")) << i;
    }
    EXPECT_TRUE(shown("GunSelectionPanel/SelectBtn"));
    EXPECT_FALSE(shown("GunSelectionPanel/BuyBtn"));
}

TEST_F(MainMenu, ArrowsStepThroughTheCharactersAndSwitchTheTabs) {
    // Starts on the last dad, so that a single step to the right crosses to the first mum and has
    // to switch the tabs. The shop opens on the stored character even when it is not owned.
    services->prefs.setInt("SelectedGun", 4);
    openMenu();
    menu().Play();
    EXPECT_TRUE(shown("GunSelectionPanel/BuyBtn"));
    EXPECT_EQ(label("GunSelectionPanel/Price"), "1500");
    menu().Left_Right(true);
    EXPECT_FALSE(shown("GunsModel/4"));
    EXPECT_TRUE(shown("GunsModel/5"));
    EXPECT_FALSE(shown("GunSelectionPanel/MaleMark"));
    EXPECT_TRUE(shown("GunSelectionPanel/FemaleMark"));
    EXPECT_EQ(menu().gunSelectionData.femaleBtn->color, kGreen);
    EXPECT_EQ(menu().gunSelectionData.malebtn->color, kWhite);
    // Character 5 is owned: no price, no buy button.
    EXPECT_FALSE(shown("GunSelectionPanel/BuyBtn"));
    EXPECT_FALSE(shown("GunSelectionPanel/Price"));

    // At the last character the right arrow hides, and a press beyond changes nothing.
    for (int i = 0; i < 4; ++i) menu().Left_Right(true);
    EXPECT_EQ(menu().gunSelectionData.SelectedGun, 9);
    EXPECT_FALSE(shown("GunSelectionPanel/RightBtn"));
    menu().Left_Right(true);
    EXPECT_EQ(menu().gunSelectionData.SelectedGun, 9);
    EXPECT_TRUE(shown("GunsModel/9"));

    // A picker with an id the shop does not have leaves the display alone.
    log.lines.clear();
    // The id has to be checked before the current character is hidden or the selection changed.
    // Otherwise the refused call would leave an empty display or a selection of 12.
    rt->guarded(menu(), "SelectChacter", [this] { menu().SelectChacter(12); });
    EXPECT_TRUE(log.contains("Guns has no entry 12"));
    EXPECT_EQ(menu().gunSelectionData.SelectedGun, 9);
    EXPECT_TRUE(shown("GunsModel/9"));

    // The tabs jump to the first dad or mum and set the arrows to match.
    at("GunSelectionPanel/MaleTab").get<engine::Button>()->click();
    EXPECT_TRUE(shown("GunsModel/0"));
    EXPECT_FALSE(shown("GunSelectionPanel/LeftBtn"));
    EXPECT_TRUE(shown("GunSelectionPanel/RightBtn"));
    EXPECT_EQ(menu().gunSelectionData.malebtn->color, kGreen);
    at("GunSelectionPanel/FemaleTab").get<engine::Button>()->click();
    EXPECT_TRUE(shown("GunsModel/5"));
    EXPECT_TRUE(shown("GunSelectionPanel/LeftBtn"));
    EXPECT_EQ(menu().gunSelectionData.femaleBtn->color, kGreen);
}

TEST_F(MainMenu, SettingAndExitShowTheirPanelWithTheMrecAndAnInterstitialUnlessAdsAreRemoved) {
    for (bool removed : {false, true}) {
        for (bool exit : {false, true}) {
            SCOPED_TRACE(std::string(removed ? "removed " : "") + (exit ? "Exit" : "Setting"));
            // Removes the RemoveAds entry of an earlier round, so that each of the four
            // combinations starts from known prefs.
            services->prefs.deleteAll();
            if (removed) services->prefs.setInt("RemoveAds", 1);
            openMenu();
            if (exit) menu().Exit();
            else menu().Setting();
            EXPECT_TRUE(clicked());
            EXPECT_FALSE(shown("MainMenuPanel"));
            EXPECT_TRUE(shown(exit ? "ExitPanel" : "SettingPanel"));
            frames(1);
            // This holds in all four rounds: RemoveAds stops the interstitial and its wait panel,
            // but not the MREC view.
            EXPECT_TRUE(viewVisible(ids().Applovin_Mrec_adUnitId));
            seconds(0.3);
            // The interstitial comes in two steps. The wait panel is up about 0.3 seconds after
            // the press, and the ad itself has replaced the wait by about 0.6 seconds.
            EXPECT_EQ(shown("AdWaitPanel"), !removed);
            seconds(0.3);
            EXPECT_EQ(services->ads.fullScreenShowing(), !removed);
            if (services->ads.fullScreenShowing()) services->ads.closeShowingAd();
            frames(1);
            EXPECT_FALSE(shown("AdWaitPanel"));
            menu().ReturntoMenu();
            frames(1);
            EXPECT_TRUE(shown("MainMenuPanel"));
            EXPECT_FALSE(shown(exit ? "ExitPanel" : "SettingPanel"));
            EXPECT_FALSE(viewVisible(ids().Applovin_Mrec_adUnitId));
        }
    }
}

TEST_F(MainMenu, LeavingTheShopLeadsToTheMainPanel) {
    openMenu();
    menu().Play();
    menu().ReturntoModeSelection();
    EXPECT_TRUE(shown("MainMenuPanel"));
    EXPECT_FALSE(shown("GunSelectionPanel"));
    EXPECT_FALSE(shown("GunsModel"));
    // Despite its name, ReturntoModeSelection leads to the main panel, and the mode panel stays
    // hidden.
    EXPECT_FALSE(shown("ModeSelectionPanel"));
    // ReturntoMenu leaves the level list alone.
    menu().Play();
    menu().selectGun();
    menu().ReturntoMenu();
    EXPECT_TRUE(shown("LevelSelectionPanel"));
}

TEST_F(MainMenu, ChoosingALevelStoresItAndLoadsTheLevelBehindTheBar) {
    openMenu();
    seconds(2.1);  // past the daily-reward panel
    menu().Play();
    menu().selectGun();
    menu().SelectLevel(0);
    EXPECT_EQ(pref("SelectedLevel"), 0);
    EXPECT_TRUE(shown("LoadingPanel"));
    frames(1);
    EXPECT_TRUE(viewVisible(ids().Applovin_Mrec_adUnitId));
    // Together with the single frame above, this stops just short of three seconds. The next tenth
    // crosses that mark and the level must have loaded.
    seconds(2.9);
    EXPECT_EQ(sceneName(), "MainMenu");
    seconds(0.1);
    EXPECT_EQ(sceneName(), "GamePlay");
    EXPECT_FALSE(viewVisible(ids().Applovin_Mrec_adUnitId));
    // The manager goes away with its scene, so the static Instance has to be empty by then and
    // must not point at a destroyed object.
    EXPECT_FALSE(Tamsel_MainMenuManager::Instance);
}

TEST_F(MainMenu, VolumeSliderSetsTheListenerVolumeAndThePrivacyLinkOpens) {
    openMenu();
    menu().Setting();
    at("SettingPanel/Panel/Volume").get<engine::Slider>()->setValue(0.25f);
    EXPECT_FLOAT_EQ(rt->system<engine::AudioSystem>().listenerVolume(), 0.25f);
    at("SettingPanel/Panel/PrivacyButton").get<engine::Button>()->click();
    ASSERT_EQ(services->device.openedUrls().size(), 1u);
    // A search with rfind from position 0 can match only at the start, so this tests the scheme
    // and leaves the rest of the address open.
    EXPECT_EQ(services->device.openedUrls()[0].rfind("https://", 0), 0u);
    menu().CloseApplication();
    EXPECT_TRUE(rt->quitRequested());
}

}  // namespace

namespace {

// What the daily panel shows: per card T for today's mark, S for a stamp, . for
// neither; then the claim button's caption and the note.
struct DailyLook {
    std::string cards, claim, note;
    friend bool operator==(const DailyLook&, const DailyLook&) = default;
    // Lets a failed comparison print the panel as one readable line, such as "SSST.. | CLAIM | "
    // followed by the note.
    friend std::ostream& operator<<(std::ostream& o, const DailyLook& l) {
        return o << l.cards << " | " << l.claim << " | " << l.note;
    }
};

class DailyPanel : public MenuTest {
protected:
    DailyLook look() {
        DailyLook l;
        for (int d = 1; d <= 6; ++d) {
            const std::string card = "DailyReward/Panel/Day" + std::to_string(d);
            const bool today = shown(card + "/Today"), stamp = shown(card + "/Stamp");
            // X stands for both marks on one card, which is how today's card looks once it is
            // claimed. With three earlier days claimed, the row goes from SSST.. to SSSX.. on the
            // claim.
            l.cards += today && stamp ? 'X' : today ? 'T' : stamp ? 'S' : '.';
        }
        l.claim = label("DailyReward/Panel/ClaimButton/Label");
        l.note = label("DailyReward/Panel/Note");
        return l;
    }
    void pressClaim() {
        // Goes through the button and not through the calendar's Claim, so that the panel's own
        // answer to a refused claim is tested too. The frame afterwards lets the panel redraw.
        at("DailyReward/Panel/ClaimButton").get<engine::Button>()->click();
        frames(1);
    }
};

TEST_F(DailyPanel, MarksTodayStampsClaimedDaysAndAnswersASecondClaim) {
    const std::string ready = "Today's gift is waiting for you!";
    struct Case {
        int claimedBefore;  // days claimed on the days before today
        DailyLook before, after;
    };
    for (Case c : {Case{0, {"T.....", "CLAIM", ready}, {"X.....", "CLAIMED TODAY", "Come back tomorrow for day 2!"}},
                   Case{3, {"SSST..", "CLAIM", ready}, {"SSSX..", "CLAIMED TODAY", "Come back tomorrow for day 5!"}},
                   // The last day claimed: tomorrow starts the cycle again.
                   Case{5, {"SSSSST", "CLAIM", ready}, {"SSSSSX", "CLAIMED TODAY", "Come back tomorrow for day 1!"}}}) {
        SCOPED_TRACE(c.claimedBefore);
        services->prefs.deleteAll();
        // claimedUpTo takes the day that is next to be claimed, hence the one added: 3 claimed
        // days make day 4 today's, and 0 leaves the prefs empty.
        claimedUpTo(services->prefs, c.claimedBefore + 1);
        openMenu();
        seconds(2.1);
        ASSERT_TRUE(shown("DailyReward"));
        EXPECT_EQ(look(), c.before);
        pressClaim();
        EXPECT_EQ(look(), c.after);
        // Read after the first claim has paid, so the comparison below isolates what the second
        // press does.
        const int coins = pref("TotalCoins");
        // A second press claims nothing, says why, and nudges the note.
        pressClaim();
        EXPECT_EQ(look(), c.after);
        EXPECT_EQ(pref("TotalCoins"), coins);
        EXPECT_GT(at("DailyReward/Panel/Note").localScale().x, 1.0f);
        // Opened again on the same day, the panel shows the same.
        at("DailyReward").setActive(false);
        at("DailyReward").setActive(true);
        frames(1);
        EXPECT_EQ(look(), c.after);
    }
}

TEST_F(MainMenu, EveryQualityButtonKeepsItsCaptionAndOnlyTheChosenOneIsMarked) {
    openMenu();
    const char* buttons[] = {"Medium", "High", "Ultra"};
    menu().Setting();
    frames(2);
    auto& setting = *at("SettingPanel/Panel/Quality").get<Tamsel_Setting>();
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        // Quality levels count from 1 and the buttons from 0, so level 2 must mark buttons[1],
        // "High", and put the overlay on the other two.
        setting.SetQuality(level);
        frames(1);
        for (int b = 0; b < 3; ++b) {
            const std::string button = std::string("SettingPanel/Panel/Quality/") + buttons[b];
            EXPECT_TRUE(shown(button + "/Label")) << buttons[b];
            EXPECT_EQ(shown(button + "/Overlay"), b != level - 1) << buttons[b];
            EXPECT_EQ(shown(button + "/Mark"), b == level - 1) << buttons[b];
        }
    }
}

TEST_F(MainMenu, ShopOffersSayTheirPriceAndEffectUntilDone) {
    openMenu();
    menu().Shop();
    frames(1);
    const auto state = [this](const char* b) { return label(std::string("ShopPanel/") + b + "/State"); };
    EXPECT_EQ(state("RemoveAdsButton"), "FREE: ads gone");
    EXPECT_EQ(state("UnlockLevelsButton"), "FREE: 10 levels");
    EXPECT_EQ(state("UnlockEverythingButton"), "FREE: all three");
    at("ShopPanel/RemoveAdsButton").get<engine::Button>()->click();
    EXPECT_EQ(state("RemoveAdsButton"), "DONE: ads gone");
    // One of the three effects is done, but the bundle stays on offer until all of them are.
    EXPECT_EQ(state("UnlockEverythingButton"), "FREE: all three");
    at("ShopPanel/UnlockEverythingButton").get<engine::Button>()->click();
    for (const char* b : {"UnlockLevelsButton", "UnlockCharactersButton", "UnlockEverythingButton"})
        EXPECT_EQ(state(b).rfind("DONE: ", 0), 0u) << b;
    // The levels count as done whatever unlocked them, on the next visit too.
    services->prefs.deleteAll();
    services->prefs.setInt("TotalLevelUnlocked", 10);
    openMenu();
    menu().Shop();
    frames(1);
    EXPECT_EQ(state("UnlockLevelsButton"), "DONE: all open");
    EXPECT_EQ(state("RemoveAdsButton"), "FREE: ads gone");
}

TEST_F(MainMenu, TheChosenTabShowsItsOwnLookOverTheRulesTintAndThePanelNamesTheParent) {
    openMenu();
    menu().Play();
    frames(1);
    // Starting with 5 makes each tab pass through both looks. Ending on 0 matters for the step
    // after the loop, which must arrive at character 1.
    for (int id : {5, 0}) {
        menu().SelectChacter(id);
        frames(1);
        const bool mums = id == 5;
        EXPECT_EQ(shown("GunSelectionPanel/FemaleTab/Selected"), mums);
        EXPECT_EQ(shown("GunSelectionPanel/FemaleTab/Idle"), !mums);
        EXPECT_EQ(shown("GunSelectionPanel/MaleTab/Selected"), !mums);
        EXPECT_EQ(shown("GunSelectionPanel/MaleTab/Idle"), mums);
        // The panel names the parent on display.
        EXPECT_EQ(label("GunSelectionPanel/ShownName"), mums ? "Mia" : "Sam");
    }
    menu().Left_Right(true);
    frames(1);
    EXPECT_EQ(label("GunSelectionPanel/ShownName"), "Leo");
}

}  // namespace

namespace {

// What a label is drawn on: its own plate, or the nearest panel above it
// (a button or an image that is no icon), top and bottom of its gradient.
// Labels straight on a screen read against that screen's Background.
std::vector<engine::Color> backings(const engine::Object& label) {
    const auto* text = label.get<engine::Text>();
    if (text->plate.a > 0) return {text->plate};
    for (const engine::Object* o = label.parent(); o; o = o->parent()) {
        // Both ends of the gradient are returned because the text has to read against either. A
        // button at half opacity or less is passed over and the search goes on upwards. On an
        // object with both components, the button is asked before the image.
        if (const auto* b = o->get<engine::Button>(); b && b->color.a > 0.5f) return {b->color, b->bottomFor(b->color)};
        if (const auto* i = o->get<engine::Image>(); i && i->icon == engine::Icon::None && i->color.a > 0.5f)
            return {i->color, i->bottomFor(i->color)};
        if (o->get<engine::UiRoot>()) {
            const engine::Object* back = o->find("Background");
            const auto* image = back ? back->get<engine::Image>() : nullptr;
            // Only a practically opaque background counts, since whatever shines through a thinner
            // one would change the real contrast.
            if (image && image->color.a > 0.99f) return {image->color};
            return {};  // over the 3D scene: such labels carry plates
        }
    }
    return {};
}

// Walks the tree depth first without asking whether an object is active, so labels on closed
// panels are measured too. Empty texts are left out because they draw nothing to read. The
// pointers are good only while the scene lives.
void collectLabels(const engine::Object& o, std::vector<const engine::Object*>& out) {
    if (o.get<engine::Text>() && !o.get<engine::Text>()->text.empty()) out.push_back(&o);
    for (std::size_t i = 0; i < o.childCount(); ++i) collectLabels(*o.child(i), out);
}

TEST_F(MainMenu, EveryLabelReadsAgainstWhatItSitsOn) {
    // Before and after the states that recolour buttons: a claim, everything unlocked.
    for (bool later : {false, true}) {
        SCOPED_TRACE(later);
        openMenu();
        if (later) {
            at("DailyReward/Calendar").get<engine::RewardCalendar>()->Claim();
            menu().UnlockEveryThing();
            at("ShopPanel").setActive(true);
            at("DailyReward").setActive(true);
            frames(1);
        }
        std::vector<const engine::Object*> labels;
        engine::Scene& scene = *rt->activeScene();
        for (std::size_t i = 0; i < scene.rootCount(); ++i) collectLabels(*scene.root(i), labels);
        // Guards against an empty pass: if the walk found hardly any labels, the loop below would
        // succeed without measuring much.
        ASSERT_GT(labels.size(), 50u);
        for (const engine::Object* label : labels) {
            const engine::Color ink = label->get<engine::Text>()->color;
            for (engine::Color back : backings(*label)) {
                // The contrast is measured between opaque colours, so a translucent backing is
                // first laid over white.
                const engine::Color flat = engine::over(back, {1, 1, 1, 1});
                EXPECT_GE(engine::contrastRatio(ink, flat), 4.5f) << label->path();
            }
        }
    }
}

}  // namespace
