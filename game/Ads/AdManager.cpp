/*
 * Passes ad requests on to the VostleAdManager integration and handles the outcomes that come
 * back. Requests and outcome handlers alike run inside guard(), so an exception ends as a log line
 * and not in the caller. Outcomes of a rewarded ad are reported to the analytics and then run the
 * caller's callback, write a log line or show the popup, depending on how the ad ended. Apart from
 * that, LoadScene() starts the timed routine that moves the game on to managerSceneName.
 */
#include "Ads/AdManager.h"

#include <exception>
#include <string>
#include <utility>

#include "Ads/Analytics.h"
#include "Ads/VostleAdManager.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/template.h"

namespace {

// Written for rewarded and rewarded interstitial ads alike, so the log line alone does not tell
// the two apart.
constexpr const char* kRewardLine = "I have Some Reward Due to Applovin RewardedIntertial AD";
constexpr const char* kSkippedLine = "Skipped an Applovin Rewarded AD";
constexpr double kStartUpSeconds = 7.0;

}  // namespace

engine::Ref<AdManager> AdManager::Instance;

namespace {

// How a rewarded ad ended, for the analytics (which sends it only once started).
void reportRewardedOutcome(const char* outcome) {
    // With no analytics object to be had the outcome is dropped, and the ad flow carries on.
    if (Analytics* analytics = Analytics::only()) analytics->Rewarded_Outcome_Event(outcome);
}

}  // namespace

void AdManager::onCreate() {
    // Set on creation, so code that reads Instance earlier finds no manager. A manager created
    // later takes the place of this one.
    Instance = engine::Ref<AdManager>(this);
    engine::Runtime::current().keepAcrossLoads(object());
}

// An ad request must never cost the caller its button press or its scene
// event: whatever goes wrong below (a missing integration, a failing reward
// callback) is logged here and stops here.
template <class F>
void AdManager::guard(const char* operation, F&& body) {
    // The body runs at once on the caller's stack, which is why the lambdas below may capture
    // locals by reference. The second handler is needed for thrown objects that do not derive from
    // std::exception.
    try {
        body();
    } catch (const std::exception& e) {
        engine::log::line(std::string("AdManager.") + operation + " failed: " + e.what());
    } catch (...) {
        engine::log::line(std::string("AdManager.") + operation + " failed with an unknown error");
    }
}

void AdManager::Applovin_Show_MainMenu_Banner_Ad() {
    guard("Applovin_Show_MainMenu_Banner_Ad", [&] { VostleAdManager->Show_MainMenu_BannerAd(); });
}

void AdManager::Applovin_Hide_MainMenu_Banner_Ad() {
    guard("Applovin_Hide_MainMenu_Banner_Ad", [&] { VostleAdManager->Hide_MainMenu_BannerAd(); });
}

void AdManager::Applovin_Show_GamePlay_Banner_Ad() {
    guard("Applovin_Show_GamePlay_Banner_Ad", [&] { VostleAdManager->Show_GamePlay_BannerAd(); });
}

void AdManager::Applovin_Hide_GamePlay_Banner_Ad() {
    guard("Applovin_Hide_GamePlay_Banner_Ad", [&] { VostleAdManager->Hide_GamePlay_BannerAd(); });
}

void AdManager::Applovin_Show_Intertial_Ad() {
    guard("Applovin_Show_Intertial_Ad", [&] { VostleAdManager->ShowIntertitialAd(); });
}

void AdManager::Applovin_Show_Rewarded_Ad(RewardCallback callback) {
    // The callback is moved on to the integration, and this object keeps no copy. The integration
    // has to hand it back through Reward_For_Applovin_Rewarded_AD for the reward to be given.
    guard("Applovin_Show_Rewarded_Ad", [&] { VostleAdManager->ShowRewardedAd(std::move(callback)); });
}

void AdManager::Applovin_Show_MREC_Ad() {
    guard("Applovin_Show_MREC_Ad", [&] { VostleAdManager->ShowMRECAd(); });
}

void AdManager::Applovin_Hide_MREC_Ad() {
    guard("Applovin_Hide_MREC_Ad", [&] { VostleAdManager->HideMRECAd(); });
}

void AdManager::Applovin_Show_AppOpen_Ad() {
    guard("Applovin_Show_AppOpen_Ad", [&] { VostleAdManager->ShowAppOpenAd(); });
}

bool AdManager::Applovin_Rewarded_Ad_Ready() {
    // Must start as false: if the query throws, the assignment never happens and this value is
    // what the caller gets.
    bool ready = false;
    guard("Applovin_Rewarded_Ad_Ready", [&] { ready = VostleAdManager->IsRewardedAdReady(); });
    return ready;
}

void AdManager::Applovin_Show_No_Video_Popup() {
    guard("Applovin_Show_No_Video_Popup", [&] { No_Video_Ad_Popup(); });
}

void AdManager::Reward_For_Applovin_Rewarded_AD(RewardCallback callback) {
    guard("Reward_For_Applovin_Rewarded_AD", [&] {
        engine::log::line(kRewardLine);
        // Reported before the callback runs, so a reward callback that throws still leaves the
        // outcome counted.
        reportRewardedOutcome("rewarded");
        // Calling an empty std::function throws std::bad_function_call, so a request made without
        // a callback is skipped here.
        if (callback) callback();
    });
}

void AdManager::Reward_For_Applovin_Rewarded_AD_Skipped() {
    guard("Reward_For_Applovin_Rewarded_AD_Skipped", [] {
        engine::log::line(kSkippedLine);
        reportRewardedOutcome("skipped");
    });
}

void AdManager::Reward_For_Applovin_Rewarded_AD_Failed() {
    guard("Reward_For_Applovin_Rewarded_AD_Failed", [&] {
        // The outcome goes out first, so trouble with the popup cannot lose it.
        reportRewardedOutcome("failed");
        No_Video_Ad_Popup();
    });
}

void AdManager::Reward_For_Applovin_Rewarded_Intertial_AD() {
    // The rewarded interstitial handlers send no outcome to the analytics and take no callback; a
    // completed ad leaves only this log line.
    guard("Reward_For_Applovin_Rewarded_Intertial_AD", [] { engine::log::line(kRewardLine); });
}

void AdManager::Reward_For_Applovin_Rewarded_Intertial_AD_Skipped() {
    guard("Reward_For_Applovin_Rewarded_Intertial_AD_Skipped", [] { engine::log::line(kSkippedLine); });
}

void AdManager::Reward_For_Applovin_Rewarded_Intertial_AD_Failed() {
    // Shows the same popup as a failed rewarded ad, but without reporting the outcome.
    guard("Reward_For_Applovin_Rewarded_Intertial_AD_Failed", [&] { No_Video_Ad_Popup(); });
}

// The routine is started by name, so the string must match the one given to c.routine in the
// registration below.
void AdManager::LoadScene() { startRoutine("Load"); }

engine::Routine AdManager::Load() {
    // Suspends the routine without blocking the game. managerSceneName is read only after the
    // wait, so a change made in the meantime still counts.
    co_await engine::waitSeconds(kStartUpSeconds);
    engine::Runtime::current().loadScene(managerSceneName);
    engine::log::line("load");
}

// The popup belongs to the scene the player is in, so it goes when they leave.
// A template that cannot be copied is reported by the runtime; there is then
// simply no popup.
void AdManager::No_Video_Ad_Popup() { engine::Runtime::current().instantiate(engine::Template("NoVideo")); }

// The operations bound here are those that take no argument and return nothing.
// Applovin_Show_Rewarded_Ad and Reward_For_Applovin_Rewarded_AD need a callback and
// Applovin_Rewarded_Ad_Ready returns a bool, so these three are reached from code. Names are
// matched as text, so renaming a method must leave its string alone or change the scene data with
// it.
ENGINE_REGISTER(AdManager, engine::Behaviour) {
    c.field("VostleAdManager", &AdManager::VostleAdManager);
    c.field("managerSceneName", &AdManager::managerSceneName);
    c.field("ApplovinBannerPositions", &AdManager::ApplovinBannerPositions);
    c.field("ApplovinMRECPositions", &AdManager::ApplovinMRECPositions);
    c.op("Applovin_Show_MainMenu_Banner_Ad", &AdManager::Applovin_Show_MainMenu_Banner_Ad);
    c.op("Applovin_Hide_MainMenu_Banner_Ad", &AdManager::Applovin_Hide_MainMenu_Banner_Ad);
    c.op("Applovin_Show_GamePlay_Banner_Ad", &AdManager::Applovin_Show_GamePlay_Banner_Ad);
    c.op("Applovin_Hide_GamePlay_Banner_Ad", &AdManager::Applovin_Hide_GamePlay_Banner_Ad);
    c.op("Applovin_Show_Intertial_Ad", &AdManager::Applovin_Show_Intertial_Ad);
    c.op("Applovin_Show_MREC_Ad", &AdManager::Applovin_Show_MREC_Ad);
    c.op("Applovin_Hide_MREC_Ad", &AdManager::Applovin_Hide_MREC_Ad);
    c.op("Applovin_Show_AppOpen_Ad", &AdManager::Applovin_Show_AppOpen_Ad);
    c.op("Applovin_Show_No_Video_Popup", &AdManager::Applovin_Show_No_Video_Popup);
    c.op("Reward_For_Applovin_Rewarded_AD_Skipped", &AdManager::Reward_For_Applovin_Rewarded_AD_Skipped);
    c.op("Reward_For_Applovin_Rewarded_AD_Failed", &AdManager::Reward_For_Applovin_Rewarded_AD_Failed);
    c.op("Reward_For_Applovin_Rewarded_Intertial_AD", &AdManager::Reward_For_Applovin_Rewarded_Intertial_AD);
    c.op("Reward_For_Applovin_Rewarded_Intertial_AD_Skipped",
         &AdManager::Reward_For_Applovin_Rewarded_Intertial_AD_Skipped);
    c.op("Reward_For_Applovin_Rewarded_Intertial_AD_Failed",
         &AdManager::Reward_For_Applovin_Rewarded_Intertial_AD_Failed);
    c.op("LoadScene", &AdManager::LoadScene);
    c.routine("Load", &AdManager::Load);
}
