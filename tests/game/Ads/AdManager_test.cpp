// The ad facade: the start-up switch, the error guard and the rewarded outcome
// as a caller sees it.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ad_stack.h"
#include "engine/ui/button.h"

namespace {

using adtest::AdStackTest;

class AdManagerTest : public AdStackTest {};

// The first scene is left 7 s (offline) or 9.5 s (online) of game time after it
// starts, and the ad objects come along into the next scene.
class StartUpTest : public AdStackTest {
protected:
    void expectSwitchAfter(bool online, int framesAfterStart) {
        start(online);
        frames(framesAfterStart - 1);
        EXPECT_EQ(count("load"), 0u);
        EXPECT_EQ(rt->activeScene()->name(), "Main");
        frames(1);
        EXPECT_EQ(count("load"), 1u);
        frames(1);
        EXPECT_EQ(rt->activeScene()->name(), "MainMenu");
        EXPECT_NE(rt->find(kIntegration), nullptr);
        EXPECT_NE(rt->find("Persistent/AdManager/Ids"), nullptr);
        EXPECT_NE(rt->find("Persistent/AdManager/Analytics"), nullptr);
        EXPECT_EQ(AdManager::Instance.get(), &facade());
    }
};

TEST_F(StartUpTest, OfflineAfterSevenSeconds) { expectSwitchAfter(false, 7 * 60); }

TEST_F(StartUpTest, OnlineAfterNineAndAHalfSeconds) { expectSwitchAfter(true, 570); }

TEST_F(AdManagerTest, LoadSceneStartsTheSameSwitch) {
    start(false);
    seconds(8);
    ASSERT_EQ(rt->activeScene()->name(), "MainMenu");
    facade().LoadScene();
    writeFile("MainMenu.scene", R"({ "scene": "MainMenu", "objects": [ { "name": "Again" } ] })");
    seconds(6.9);
    EXPECT_EQ(count("load"), 1u);
    seconds(0.2);
    EXPECT_EQ(count("load"), 2u);
    EXPECT_NE(rt->find("MainMenu/Again"), nullptr);
}

// Without its integration every guarded operation writes one line and returns.
TEST_F(AdManagerTest, MissingIntegrationIsLoggedByEveryGuardedOperation) {
    writeFile("Bare.scene", R"({ "scene": "Bare", "objects": [
        { "name": "Facade", "components": [ { "class": "AdManager", "managerSceneName": "MainMenu" } ] } ] })");
    load("Bare");
    AdManager& f = *AdManager::Instance;
    int paid = 0;
    const std::vector<std::pair<std::string, std::function<void()>>> ops{
        {"Applovin_Show_MainMenu_Banner_Ad", [&] { f.Applovin_Show_MainMenu_Banner_Ad(); }},
        {"Applovin_Hide_MainMenu_Banner_Ad", [&] { f.Applovin_Hide_MainMenu_Banner_Ad(); }},
        {"Applovin_Show_GamePlay_Banner_Ad", [&] { f.Applovin_Show_GamePlay_Banner_Ad(); }},
        {"Applovin_Hide_GamePlay_Banner_Ad", [&] { f.Applovin_Hide_GamePlay_Banner_Ad(); }},
        {"Applovin_Show_Intertial_Ad", [&] { f.Applovin_Show_Intertial_Ad(); }},
        {"Applovin_Show_Rewarded_Ad", [&] { f.Applovin_Show_Rewarded_Ad([&] { ++paid; }); }},
        {"Applovin_Show_MREC_Ad", [&] { f.Applovin_Show_MREC_Ad(); }},
        {"Applovin_Hide_MREC_Ad", [&] { f.Applovin_Hide_MREC_Ad(); }},
        {"Applovin_Show_AppOpen_Ad", [&] { f.Applovin_Show_AppOpen_Ad(); }},
    };
    for (const auto& [name, call] : ops) {
        SCOPED_TRACE(name);
        log.lines.clear();
        EXPECT_NO_THROW(call());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind("AdManager." + name + " failed: ", 0), 0u) << log.lines[0];
        EXPECT_NE(log.lines[0].find("VostleAdManager"), std::string::npos) << log.lines[0];
    }
    EXPECT_EQ(paid, 0);
}

// A failing reward callback stops at the facade's guard; the close handling
// goes on and the next rewarded ad is asked for.
TEST_F(AdManagerTest, FailingRewardCallbackIsContained) {
    startPrepared();
    AdManager::Instance->Applovin_Show_Rewarded_Ad([] { throw std::runtime_error("coins jar is full"); });
    ASSERT_TRUE(services->ads.finishShowingAd());
    frames(1);
    auto tail = linesFrom("Used Gets a Reward");
    ASSERT_EQ(tail.size(), 4u);
    EXPECT_EQ(tail[1], "I have Some Reward Due to Applovin RewardedIntertial AD");
    EXPECT_EQ(tail[2], "AdManager.Reward_For_Applovin_Rewarded_AD failed: coins jar is full");
    EXPECT_EQ(tail[3], "Ad has been Closed");
    EXPECT_TRUE(integration().Skip);
    seconds(1);
    EXPECT_TRUE(services->ads.isRewardedReady(ids().Applovin_Rewarded_adUnitId));
}

// What a caller of a rewarded ad sees, end to end through the test network.
TEST_F(AdManagerTest, RewardedOutcomes) {
    startPrepared();
    const std::string unit = ids().Applovin_Rewarded_adUnitId;
    int paid = 0;

    // Watched to the end: one payout, at the close, after the reward report.
    showRewarded(paid);
    ASSERT_TRUE(services->ads.finishShowingAd());
    EXPECT_EQ(paid, 0);
    frames(1);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(linesFrom("Used Gets a Reward"),
              (std::vector<std::string>{"Used Gets a Reward", "I have Some Reward Due to Applovin RewardedIntertial AD",
                                        "Ad has been Closed"}));

    // The network closing the same ad again pays nothing more.
    log.lines.clear();
    engine::AdInfo info;
    info.unitId = unit;
    services->ads.rewarded.hidden.raise(info);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Skipped an Applovin Rewarded AD", "Ad has been Skipped"}));

    // Closed early: no payout, and the next ad is loaded.
    seconds(1);
    ASSERT_TRUE(services->ads.isRewardedReady(unit));
    log.lines.clear();
    showRewarded(paid);
    ASSERT_TRUE(services->ads.closeShowingAd());
    frames(1);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(linesFrom("Skipped an Applovin Rewarded AD"),
              (std::vector<std::string>{"Skipped an Applovin Rewarded AD", "Ad has been Skipped"}));
    seconds(1);
    EXPECT_TRUE(services->ads.isRewardedReady(unit));

    // Nothing loaded: the request is dropped without a word or a popup.
    services->ads.setPolicy(engine::AdFormat::Rewarded, engine::AdPolicy::noFill());
    showRewarded(paid);
    ASSERT_TRUE(services->ads.finishShowingAd());
    frames(1);
    EXPECT_EQ(paid, 2);  // that one was still loaded
    seconds(1);
    ASSERT_FALSE(services->ads.isRewardedReady(unit));
    log.lines.clear();
    showRewarded(paid);
    EXPECT_FALSE(services->ads.fullScreenShowing());
    frames(2);
    EXPECT_EQ(paid, 2);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(rootsNamed("NoVideo"), 0u);

    // Each ending the facade decided went to the analytics with its outcome;
    // the dropped request decided none.
    std::vector<std::string> outcomes;
    for (const std::string& e : events("Rewarded_Outcome")) {
        auto at = e.find(R"("outcome":")");
        ASSERT_NE(at, std::string::npos) << e;
        outcomes.push_back(e.substr(at + 11, e.find('"', at + 11) - at - 11));
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"rewarded", "skipped", "skipped", "rewarded"}));
}

// Each display failure places one "NoVideo" popup and never pays, whether the
// ad fails as it starts or while it is on screen.
TEST_F(AdManagerTest, DisplayFailurePlacesOnePopup) {
    startPrepared();
    const std::string unit = ids().Applovin_Rewarded_adUnitId;
    int paid = 0;

    services->ads.setPolicy(engine::AdFormat::Rewarded, engine::AdPolicy::failDisplay());
    showRewarded(paid);
    frames(1);
    EXPECT_EQ(rootsNamed("NoVideo"), 1u);
    EXPECT_EQ(records(R"("name":"Rewarded_Outcome","params":{"outcome":"failed"})"), 1u);

    services->ads.setPolicy(engine::AdFormat::Rewarded, engine::AdPolicy::fill());
    seconds(1);
    ASSERT_TRUE(services->ads.isRewardedReady(unit));
    showRewarded(paid);
    ASSERT_TRUE(services->ads.failShowingAd());
    frames(1);
    EXPECT_EQ(rootsNamed("NoVideo"), 2u);
    EXPECT_EQ(paid, 0);

    // The popup says so and closes with its button.
    engine::Object* popup = rt->find("Main/NoVideo");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->activeInHierarchy());
    auto* close = popup->find("Backdrop/Panel/CloseButton")->get<engine::Button>();
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_FALSE(popup->activeInHierarchy());

    // The next rewarded ad was asked for each time.
    seconds(1);
    EXPECT_TRUE(services->ads.isRewardedReady(unit));
}

TEST_F(AdManagerTest, MissingPopupTemplateOnlyCostsThePopup) {
    std::filesystem::remove(dir / "prefabs/NoVideo.prefab");
    startPrepared();
    services->ads.setPolicy(engine::AdFormat::Rewarded, engine::AdPolicy::failDisplay());
    int paid = 0;
    showRewarded(paid);
    frames(1);
    EXPECT_EQ(rootsNamed("NoVideo"), 0u);
    EXPECT_TRUE(log.contains("cannot instantiate template NoVideo"));
    EXPECT_EQ(paid, 0);
    // The integration carried on: a new ad is on its way.
    services->ads.setPolicy(engine::AdFormat::Rewarded, engine::AdPolicy::fill());
    seconds(1);
    EXPECT_TRUE(services->ads.isRewardedReady(ids().Applovin_Rewarded_adUnitId));
}

}  // namespace
