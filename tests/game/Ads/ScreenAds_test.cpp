// The screens' ad operations, through a stand-in screen manager that holds a
// ScreenAds the way both real managers do.
#include <gtest/gtest.h>

#include <string>

#include "Ads/ScreenAds.h"
#include "ad_stack.h"
#include "engine/pref_store.h"
#include "engine/time.h"

// Drives ScreenAds from a small component loaded out of generated scenes, and checks which ad
// views, full-screen ads and wait panel result. A test normally brings the ad stack up, loads a
// screen, then calls the manager found in the active scene. Banner and MREC calls take effect at
// once, while an interstitial request runs as a routine on the component, so its tests step frames
// and watch the panel and the routine count. Time advances 60 frames to the second, so 0.2 s is 12
// frames and 0.3 s is 18.
class ScreenStandIn : public engine::Behaviour {
    ENGINE_COMPONENT(ScreenStandIn)
public:
    ScreenStandIn() = default;

    bool mainMenu = false;
    engine::Ref<engine::Object> AdWAitPanel;
    ScreenAds ads{ScreenAds::Banner::GamePlay};

    void onCreate() override {
        // The choice has to wait until here because mainMenu comes from the scene; the member
        // initialiser can only give the GamePlay default.
        if (mainMenu) ads = ScreenAds(ScreenAds::Banner::MainMenu);
    }
    void Show_Banner_Ad() { ads.Show_Banner_Ad(); }
    void Show_MREC_Ad() { ads.Show_MREC_Ad(); }
    void Hide_MREC_Ad() { ads.Hide_MREC_Ad(); }
    void Show_AppOpen_Ad() { ads.Show_AppOpen_Ad(); }
    void Show_Rewarded_Ad(RewardCallback callback) { ads.Show_Rewarded_Ad(std::move(callback)); }
    // Passing *this makes the component own the wait, which is why routineCount() sees it and why
    // it ends with the scene.
    void Show_Intertial_Ad() { ads.Show_Intertial_Ad(*this, AdWAitPanel); }
};

ENGINE_REGISTER(ScreenStandIn, engine::Behaviour) {
    c.field("mainMenu", &ScreenStandIn::mainMenu);
    c.field("AdWAitPanel", &ScreenStandIn::AdWAitPanel);
    c.op("Show_Banner_Ad", &ScreenStandIn::Show_Banner_Ad);
    c.op("Show_MREC_Ad", &ScreenStandIn::Show_MREC_Ad);
    c.op("Hide_MREC_Ad", &ScreenStandIn::Hide_MREC_Ad);
    c.op("Show_AppOpen_Ad", &ScreenStandIn::Show_AppOpen_Ad);
    c.op("Show_Intertial_Ad", &ScreenStandIn::Show_Intertial_Ad);
}

namespace {

using adtest::AdStackTest;

class ScreenAdsTest : public AdStackTest {
protected:
    ScreenAdsTest() { writeScreen("Screen", false); }

    // Every generated scene uses the same object names and starts with the panel inactive, so the
    // helpers below work on whichever scene is active.
    void writeScreen(const std::string& name, bool mainMenu) {
        writeFile(name + ".scene", R"({ "scene": ")" + name + R"(", "objects": [
            { "name": "Manager", "components": [ { "class": "ScreenStandIn", "mainMenu": )" +
                                       (mainMenu ? "true" : "false") + R"(, "AdWAitPanel": "WaitPanel" } ] },
            { "name": "WaitPanel", "active": false } ] })");
    }
    // The stack ready to show ads, then the screen.
    void toScreen(bool online = true) {
        // Both branches create the facade; offline there is simply no ad to show.
        if (online) startPrepared();
        else start(false);
        load("Screen");
    }
    // Looked up afresh on each call, since loading another scene replaces the manager.
    ScreenStandIn& manager() { return *find(rt->activeScene()->name() + "/Manager").get<ScreenStandIn>(); }
    bool panelUp() { return find(rt->activeScene()->name() + "/WaitPanel").activeSelf(); }
    bool interstitialShowing() {
        auto s = services->ads.showingAd();
        return s && s->format == engine::AdFormat::Interstitial;
    }
};

TEST_F(ScreenAdsTest, EachScreenShowsItsOwnBanner) {
    writeScreen("Menu", true);
    toScreen();
    const std::string gamePlay = ids().Applovin_GamePlay_Banner_adUnitId;
    const std::string mainMenu = ids().Applovin_MainMenu_Banner_adUnitId;

    manager().Show_Banner_Ad();
    EXPECT_TRUE(viewVisible(gamePlay));
    EXPECT_FALSE(viewVisible(mainMenu));

    load("Menu");
    manager().Show_Banner_Ad();
    // The game-play banner was left showing, so this also proves that the menu's banner takes its
    // place.
    EXPECT_TRUE(viewVisible(mainMenu));
    EXPECT_FALSE(viewVisible(gamePlay));
}

TEST_F(ScreenAdsTest, TheOtherRequestsGoStraightToTheFacade) {
    toScreen();
    const std::string mrec = ids().Applovin_Mrec_adUnitId;
    manager().Show_MREC_Ad();
    EXPECT_TRUE(viewVisible(mrec));
    manager().Hide_MREC_Ad();
    EXPECT_FALSE(viewVisible(mrec));

    // A rewarded ad hides the MREC and pays through the callback only.
    manager().Show_MREC_Ad();
    int paid = 0;
    manager().Show_Rewarded_Ad([&paid] { ++paid; });
    EXPECT_FALSE(viewVisible(mrec));
    ASSERT_TRUE(services->ads.finishShowingAd());
    frames(1);
    EXPECT_EQ(paid, 1);

    manager().Show_AppOpen_Ad();
    ASSERT_TRUE(services->ads.showingAd().has_value());
    EXPECT_EQ(services->ads.showingAd()->format, engine::AdFormat::AppOpen);
}

// "RemoveAds" only stops this path, never the facade's own interstitial.
TEST_F(ScreenAdsTest, RemoveAdsStopsTheInterstitialBehindThePanel) {
    toScreen();
    services->prefs.setInt("RemoveAds", 1);
    manager().Show_Intertial_Ad();
    // No routine at all: the preference is read before the wait starts, not at its end.
    EXPECT_EQ(manager().routineCount(), 0u);
    // Checked on every frame for 1 s, twice the length of the full wait, so even a brief flash of
    // the panel would fail.
    for (int i = 0; i < 60; ++i) {
        frames(1);
        ASSERT_FALSE(panelUp());
    }
    EXPECT_FALSE(services->ads.fullScreenShowing());

    AdManager::Instance->Applovin_Show_Intertial_Ad();
    EXPECT_TRUE(interstitialShowing());
}

// 0.2 s after the call the panel comes up; 0.3 s later the interstitial is
// asked for and the panel goes, in the same frame.
class PanelTimingTest : public ScreenAdsTest {
protected:
    void expectPanelAroundRequest(bool adLoaded) {
        toScreen(adLoaded);
        manager().Show_Intertial_Ad();
        // Frame 11 is still inside the 0.2 s, frame 12 raises the panel, frame 29 is the last with
        // it up, and frame 30 drops it and asks for the ad.
        frames(11);
        EXPECT_FALSE(panelUp());
        frames(1);
        EXPECT_TRUE(panelUp());
        frames(17);
        EXPECT_TRUE(panelUp());
        EXPECT_FALSE(services->ads.fullScreenShowing());
        frames(1);
        EXPECT_FALSE(panelUp());
        EXPECT_EQ(interstitialShowing(), adLoaded);
        // The result is ignored because without a loaded ad there is nothing to close.
        services->ads.closeShowingAd();
        frames(60);
        EXPECT_FALSE(panelUp());
    }
};

TEST_F(PanelTimingTest, WithAnAdLoaded) { expectPanelAroundRequest(true); }

// With nothing to show the player only sees the panel.
TEST_F(PanelTimingTest, WithNoAdLoaded) { expectPanelAroundRequest(false); }

TEST_F(ScreenAdsTest, PausedGameHoldsTheWait) {
    toScreen();
    engine::time::setScale(0);
    manager().Show_Intertial_Ad();
    frames(120);
    EXPECT_FALSE(panelUp());
    engine::time::setScale(1);
    // 15 frames pass the 12-frame mark only if the 120 paused frames counted for nothing and the
    // wait was kept.
    seconds(0.25);
    EXPECT_TRUE(panelUp());
    seconds(0.3);
    EXPECT_TRUE(interstitialShowing());
    EXPECT_FALSE(panelUp());
}

TEST_F(ScreenAdsTest, TwoQuickRequestsRunTwoWaits) {
    toScreen(false);
    manager().Show_Intertial_Ad();
    frames(6);
    manager().Show_Intertial_Ad();
    EXPECT_EQ(manager().routineCount(), 2u);
    frames(6);
    EXPECT_TRUE(panelUp());
    // Frame 30 in all. The second wait, begun at frame 6, runs until frame 36, but both share one
    // panel, so the first to finish takes it down.
    frames(18);  // the first wait is over
    EXPECT_FALSE(panelUp());
    EXPECT_EQ(manager().routineCount(), 1u);
    frames(6);
    EXPECT_FALSE(panelUp());
    EXPECT_EQ(manager().routineCount(), 0u);
}

// Leaving the screen ends its wait: no ad later, nothing left behind.
TEST_F(ScreenAdsTest, WaitEndsWithItsScreen) {
    writeScreen("Other", false);
    toScreen();
    manager().Show_Intertial_Ad();
    // Past 0.2 s but short of 0.5 s, so the scene is left with the panel up and the ad not yet
    // requested.
    seconds(0.3);
    load("Other");
    seconds(1);
    EXPECT_FALSE(services->ads.fullScreenShowing());
    EXPECT_FALSE(panelUp());
}

// Without the facade the request fails loudly, but the panel does not stay up
// over the screen.
TEST_F(ScreenAdsTest, MissingFacadeLeavesNoPanelUp) {
    load("Screen");
    ASSERT_FALSE(AdManager::Instance);
    manager().Show_Intertial_Ad();
    seconds(0.6);
    EXPECT_FALSE(panelUp());
    EXPECT_TRUE(log.contains("missing reference"));
    // Inside the wait the error ends up in the log; a direct call lets it reach the caller.
    EXPECT_THROW(manager().Show_Banner_Ad(), engine::MissingReference);
}

}  // namespace
