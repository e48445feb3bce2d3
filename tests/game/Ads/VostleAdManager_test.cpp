// The mediation integration: start-up by reachability, format preparation, the
// load back-off, impression reports and the app-open ad in front of the menu's
// daily-reward panel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Ads/MainMenuLink.h"
#include "ad_stack.h"

// A stand-in for the main-menu manager: it publishes itself and its
// daily-reward panel the way the real menu does.
class MenuStandIn : public engine::Behaviour {
    ENGINE_COMPONENT(MenuStandIn)
public:
    MenuStandIn() = default;
    engine::Ref<engine::Object> DailyReward;
    void onCreate() override {
        MainMenuLink::publish(*this, [this] { return DailyReward.get(); });
    }
};

ENGINE_REGISTER(MenuStandIn, engine::Behaviour) { c.field("DailyReward", &MenuStandIn::DailyReward); }

namespace {

using adtest::AdStackTest;
using engine::AdFormat;
using engine::AdPolicy;

class VostleAdManagerTest : public AdStackTest {
protected:
    VostleAdManagerTest() {
        writeFile("MainMenu.scene", R"({ "scene": "MainMenu", "objects": [
            { "name": "Menu", "components": [ { "class": "MenuStandIn", "DailyReward": "DailyReward" } ] },
            { "name": "DailyReward", "active": false } ] })");
        writeFile("GamePlay.scene", R"({ "scene": "GamePlay", "objects": [ { "name": "Session" } ] })");
    }

    void toMenu(bool online) {
        start(online);
        seconds(online ? 9.6 : 7.1);
        ASSERT_EQ(rt->activeScene()->name(), "MainMenu");
    }
    engine::Object& dailyReward() { return find("MainMenu/DailyReward"); }
    std::string mainMenuBanner() { return ids().Applovin_MainMenu_Banner_adUnitId; }
    std::string gamePlayBanner() { return ids().Applovin_GamePlay_Banner_adUnitId; }
};

// Offline nothing of the SDKs runs, and every request comes to nothing.
TEST_F(VostleAdManagerTest, OfflineStartLeavesBothSdksAlone) {
    start(false);
    EXPECT_EQ(integration().BannerColor.a, 0.0f);
    EXPECT_FLOAT_EQ(integration().BannerColor.g, 0.85f);  // the scene's colour otherwise
    seconds(8);
    log.lines.clear();

    int paid = 0;
    AdManager& f = *AdManager::Instance;
    f.Applovin_Show_MainMenu_Banner_Ad();
    f.Applovin_Show_GamePlay_Banner_Ad();
    f.Applovin_Hide_MainMenu_Banner_Ad();
    f.Applovin_Hide_GamePlay_Banner_Ad();
    f.Applovin_Show_MREC_Ad();
    f.Applovin_Hide_MREC_Ad();
    f.Applovin_Show_Intertial_Ad();
    showRewarded(paid);
    f.Applovin_Show_AppOpen_Ad();
    seconds(2);

    EXPECT_FALSE(services->ads.isInitialised());
    EXPECT_FALSE(services->ads.fullScreenShowing());
    EXPECT_TRUE(services->ads.visibleAdViews().empty());
    EXPECT_TRUE(services->analytics.lines().empty());
    EXPECT_FALSE(analytics().isFirebaseInitialized);
    EXPECT_EQ(paid, 0);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

// Online: the SDK starts 2.5 s in, and its initialised notification prepares
// the formats in a fixed order.
TEST_F(VostleAdManagerTest, OnlineStartPreparesEveryFormat) {
    std::vector<std::string> loaded;
    auto note = [&loaded](const char* what) {
        return [&loaded, what](const engine::AdInfo& info) { loaded.push_back(what + (" " + info.unitId)); };
    };
    services->ads.interstitial.loaded.add(note("inter"));
    services->ads.rewarded.loaded.add(note("rewarded"));
    services->ads.appOpen.loaded.add(note("appopen"));
    services->ads.banner.loaded.add(note("banner"));
    services->ads.mrec.loaded.add(note("mrec"));

    start(true);
    seconds(2.45);
    EXPECT_FALSE(services->ads.isInitialised());
    EXPECT_EQ(records("dependency_check"), 0u);
    seconds(1.05);
    EXPECT_TRUE(services->ads.isInitialised());
    EXPECT_TRUE(analytics().isFirebaseInitialized);
    EXPECT_EQ(loaded, (std::vector<std::string>{
                          "inter YOUR_INTERTIAL_UNIT_ID", "banner YOUR_MainMenu_BANNER_AD_UNIT_ID",
                          "banner YOUR_GamePlay_BANNER_AD_UNIT_ID", "rewarded YOUR_REWARDED_UNIT_ID",
                          "mrec YOUR_MREC_AD_UNIT_ID", "appopen YOUR_AppOpen_AD_UNIT_ID"}));
    EXPECT_TRUE(services->ads.isInterstitialReady(ids().Applovin_Intertial_adUnitId));
    EXPECT_TRUE(services->ads.isRewardedReady(ids().Applovin_Rewarded_adUnitId));
    EXPECT_TRUE(services->ads.isAppOpenReady(ids().AppOpen_adUnitId));
    // Either banner's load is heard by both banner handlers, the main menu's first.
    EXPECT_EQ(count("I have a MainMenuBanner Ad"), 2u);
    EXPECT_EQ(count("I have a GameplayBanner Ad"), 2u);
    EXPECT_EQ(linesFrom("I have a MainMenuBanner Ad").at(1), "I have a GameplayBanner Ad");

    // Banners and the MREC are created hidden, where the facade says, the
    // banners over the colour whose alpha went to 0 at start.
    EXPECT_TRUE(services->ads.visibleAdViews().empty());
    AdManager::Instance->Applovin_Show_MainMenu_Banner_Ad();
    AdManager::Instance->Applovin_Show_MREC_Ad();
    auto views = services->ads.visibleAdViews();
    ASSERT_EQ(views.size(), 2u);
    for (const auto& v : views) {
        if (v.format == AdFormat::Banner) {
            EXPECT_EQ(v.anchor, engine::ScreenAnchor::BottomCentre);
            EXPECT_EQ(v.background, (engine::Color{1, 0.85f, 0.9f, 0}));
        } else {
            EXPECT_EQ(v.anchor, engine::ScreenAnchor::CentreLeft);
        }
    }
}

// Load failures of a full-screen format retry after 2, 4, 8, 16, 32 s and then
// 64 s each; one success starts the count again.
struct BackOffCase {
    AdFormat format;
    const char* retryOperation;
};

class BackOffTest : public VostleAdManagerTest, public ::testing::WithParamInterface<BackOffCase> {
protected:
    void SetUp() override {
        services->ads.setLoadLatency(0);
        auto& list = GetParam().format == AdFormat::Interstitial ? services->ads.interstitial.loadFailed
                                                                 : services->ads.rewarded.loadFailed;
        list.add([this](const std::string&, const engine::AdError&) { failures.push_back(rt->time()); });
    }
    int attempts() {
        return GetParam().format == AdFormat::Interstitial ? integration().Intertial_retryAttempt
                                                           : integration().Rewarded_retryAttempt;
    }
    bool ready() {
        return GetParam().format == AdFormat::Interstitial
                   ? services->ads.isInterstitialReady(ids().Applovin_Intertial_adUnitId)
                   : services->ads.isRewardedReady(ids().Applovin_Rewarded_adUnitId);
    }
    void show() {
        if (GetParam().format == AdFormat::Interstitial) AdManager::Instance->Applovin_Show_Intertial_Ad();
        else AdManager::Instance->Applovin_Show_Rewarded_Ad({});
    }
    // Seconds between one failure and the next; a load resolves one frame after
    // it is asked for.
    std::vector<long> gaps() const {
        std::vector<long> out;
        for (std::size_t i = 1; i < failures.size(); ++i)
            out.push_back(std::lround(failures[i] - failures[i - 1] - 1.0 / 60.0));
        return out;
    }
    std::vector<double> failures;
};

TEST_P(BackOffTest, DelaysDoubleUpToAMinuteAndResetOnSuccess) {
    services->ads.setPolicy(GetParam().format, AdPolicy::noFill());
    start(true);
    seconds(2 + 4 + 8 + 16 + 32 + 64 + 64 + 3.5);
    EXPECT_EQ(gaps(), (std::vector<long>{2, 4, 8, 16, 32, 64, 64}));
    EXPECT_EQ(attempts(), 8);
    EXPECT_TRUE(integration().isInvoking(GetParam().retryOperation));

    // Let the pending retry fill: the count goes back to 0, and the next
    // failure (after the ad was shown) waits 2 s again.
    services->ads.setPolicy(GetParam().format, AdPolicy::fill());
    seconds(65);
    ASSERT_TRUE(ready());
    EXPECT_EQ(attempts(), 0);
    services->ads.setPolicy(GetParam().format, AdPolicy::failNext(2));
    failures.clear();
    show();
    ASSERT_TRUE(services->ads.closeShowingAd());
    seconds(10);
    EXPECT_EQ(gaps(), (std::vector<long>{2}));
    EXPECT_TRUE(ready());
    EXPECT_EQ(attempts(), 0);
}

INSTANTIATE_TEST_SUITE_P(FullScreenFormats, BackOffTest,
                         ::testing::Values(BackOffCase{AdFormat::Interstitial, "LoadInterstitial"},
                                           BackOffCase{AdFormat::Rewarded, "LoadRewardedAd"}),
                         [](const auto& info) {
                             return std::string(info.param.format == AdFormat::Interstitial ? "Interstitial"
                                                                                            : "Rewarded");
                         });

// One "ad_impression" per paid impression, whatever the format, banners
// included; each with the six parameters in order.
TEST_F(VostleAdManagerTest, EveryPaidImpressionIsReportedOnce) {
    startPrepared();
    AdManager& f = *AdManager::Instance;
    struct Step {
        std::function<void()> act;
        std::string unit, format, value;
    };
    const std::vector<Step> steps{
        {[&] { f.Applovin_Show_GamePlay_Banner_Ad(); }, gamePlayBanner(), "BANNER", "0.0005"},
        {[&] { f.Applovin_Show_MainMenu_Banner_Ad(); }, mainMenuBanner(), "BANNER", "0.0005"},
        {[&] { f.Applovin_Show_MREC_Ad(); }, ids().Applovin_Mrec_adUnitId, "MREC", "0.001"},
        {[&] { f.Applovin_Show_Intertial_Ad(); }, ids().Applovin_Intertial_adUnitId, "INTER", "0.01"},
        {[&] { f.Applovin_Show_Rewarded_Ad({}); }, ids().Applovin_Rewarded_adUnitId, "REWARDED", "0.02"},
        {[&] { f.Applovin_Show_AppOpen_Ad(); }, ids().AppOpen_adUnitId, "APP_OPEN", "0.005"},
    };
    std::size_t reported = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.format);
        s.act();
        frames(1);
        services->ads.closeShowingAd();  // full-screen formats: back to the game
        frames(1);
        auto sent = events("ad_impression");
        ASSERT_EQ(sent.size(), ++reported);
        EXPECT_NE(sent.back().find(R"("params":{"ad_platform":"AppLovin","ad_source":"TestNetwork","ad_unit_name":")" +
                                   s.unit + R"(","ad_format":")" + s.format + R"(","value":)" + s.value +
                                   R"(,"currency":"USD"})"),
                  std::string::npos)
            << sent.back();
    }
    EXPECT_EQ(count("ad_impression event sent for BANNER"), 2u);
}

// The app-open ad shows in front of the daily-reward panel, which opens when
// the ad is dismissed, or at once when no ad is ready.
TEST_F(VostleAdManagerTest, AppOpenAdThenDailyReward) {
    toMenu(true);
    AdManager::Instance->Applovin_Show_GamePlay_Banner_Ad();
    dailyReward().setActive(true);
    AdManager::Instance->Applovin_Show_AppOpen_Ad();
    ASSERT_TRUE(services->ads.showingAd().has_value());
    EXPECT_EQ(services->ads.showingAd()->format, AdFormat::AppOpen);
    EXPECT_FALSE(dailyReward().activeSelf());
    EXPECT_FALSE(viewVisible(mainMenuBanner()));
    EXPECT_FALSE(viewVisible(gamePlayBanner()));

    ASSERT_TRUE(services->ads.closeShowingAd());
    frames(1);
    EXPECT_TRUE(dailyReward().activeSelf());
    EXPECT_TRUE(viewVisible(mainMenuBanner()));
    seconds(1);
    EXPECT_TRUE(services->ads.isAppOpenReady(ids().AppOpen_adUnitId));
}

TEST_F(VostleAdManagerTest, NoAppOpenAdOpensTheDailyRewardAtOnce) {
    services->ads.setPolicy(AdFormat::AppOpen, AdPolicy::noFill());
    toMenu(true);
    AdManager::Instance->Applovin_Show_GamePlay_Banner_Ad();
    AdManager::Instance->Applovin_Show_AppOpen_Ad();
    EXPECT_FALSE(services->ads.fullScreenShowing());
    EXPECT_TRUE(dailyReward().activeSelf());
    EXPECT_TRUE(viewVisible(mainMenuBanner()));
    EXPECT_FALSE(viewVisible(gamePlayBanner()));
}

TEST_F(VostleAdManagerTest, OfflineAppOpenRequestOpensTheDailyReward) {
    toMenu(false);
    AdManager::Instance->Applovin_Show_AppOpen_Ad();
    EXPECT_TRUE(dailyReward().activeSelf());
    EXPECT_TRUE(services->ads.visibleAdViews().empty());
}

// Once the menu scene is gone, its manager is never touched again, neither by
// a request nor by the dismissal of an ad shown elsewhere.
TEST_F(VostleAdManagerTest, AppOpenOutsideTheMenuTouchesNoPanel) {
    toMenu(true);
    EXPECT_TRUE(MainMenuLink::managerAlive());
    load("GamePlay");
    EXPECT_FALSE(MainMenuLink::managerAlive());
    EXPECT_EQ(MainMenuLink::dailyRewardPanel(), nullptr);
    log.lines.clear();

    AdManager::Instance->Applovin_Show_GamePlay_Banner_Ad();
    AdManager::Instance->Applovin_Show_AppOpen_Ad();
    ASSERT_TRUE(services->ads.fullScreenShowing());
    ASSERT_TRUE(services->ads.closeShowingAd());
    frames(1);
    EXPECT_TRUE(viewVisible(mainMenuBanner()));
    EXPECT_FALSE(viewVisible(gamePlayBanner()));
    for (const auto& l : log.lines) EXPECT_EQ(l.find("failed"), std::string::npos) << l;
}

}  // namespace
