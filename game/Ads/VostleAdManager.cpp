/*
 * Runs the ad formats from SDK notifications. An online start waits, attaches the SDK-ready
 * handler and starts the SDK; that handler then prepares each format and attaches its listeners.
 * From there interstitial and rewarded ads reload themselves after a close or a failure, and the
 * reward and close reports together decide what the facade is told. Show and hide requests reach
 * an ad only if it is ready or its view was created, so an offline run shows none. Listeners are
 * attached through listen, which also records how onDestroy removes them.
 */
#include "Ads/VostleAdManager.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "Ads/Analytics.h"
#include "Ads/MainMenuLink.h"
#include "Ads/Tamsel_Ids.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/services/analytics_service.h"
#include "engine/services/device.h"

namespace {

engine::AdService& sdk() { return engine::Runtime::current().ads(); }

// A counter that has failed two billion times in a row stays there rather
// than wrapping round to a negative delay.
int bump(int& counter) {
    if (counter < INT_MAX) ++counter;
    return counter;
}

}  // namespace

// The handler is wrapped in a check of a weak handle, so a notification that arrives after this
// component is gone does nothing. The removal step keeps a reference to the list, not a copy, so
// the list must still exist when onDestroy runs.
template <class... Args, class F>
void VostleAdManager::listen(engine::NotificationList<Args...>& list, F handler) {
    engine::Ref<VostleAdManager> self(this);
    int id = list.add([self, handler](Args... args) {
        if (VostleAdManager* me = self.get()) handler(*me, args...);
    });
    detach_.push_back([&list, id] { list.remove(id); });
}

void VostleAdManager::onStart() {
    if (engine::Runtime::current().device().online()) {
        startRoutine("wait");
    } else {
        // Without a network neither SDK is started for the rest of the run; the
        // game still leaves the splash on time.
        AdManager->startRoutine("Load");
    }
    // Overrides the alpha set in the scene, making the banner background fully transparent. This
    // is early enough: the banners are created after the SDK reports ready, which wait does not
    // ask for until 2.5 s later.
    BannerColor.a = 0;
}

void VostleAdManager::onDestroy() {
    // Removing the handlers also frees what they captured. Clearing the list afterwards keeps a
    // removal from running twice with an old id.
    for (auto& undo : detach_) undo();
    detach_.clear();
}

engine::Routine VostleAdManager::wait() {
    co_await engine::waitSeconds(2.0);
    co_await engine::waitSeconds(0.5);
    // The order matters: the ready handler is attached before initialise so that even an immediate
    // answer is caught, and the key and user id are set before the SDK starts. The facade's "Load"
    // comes last, about 2.5 s after the start, without waiting for the SDK to report ready.
    listen(sdk().sdkInitialised, [](VostleAdManager& me, const engine::AdSdkConfiguration&) { me.OnSdkInitialised(); });
    sdk().setSdkKey(Ids->Applovin_Max_SDKKey);
    sdk().setUserId(Ids->Applovin_Max_UserId);
    sdk().initialise();
    Analytics->InIt();
    AdManager->startRoutine("Load");
}

// Meant to run once per component: the steps below attach new listeners on each call, so a second
// run would, for example, report each paid impression twice.
void VostleAdManager::OnSdkInitialised() {
    InitializeInterstitialAds();
    Initialize_MainMenu_BannerAds();
    Initialize_GamePlay_BannerAds();
    InitializeRewardedAds();
    InitializeMRecAds();
    InitializeAppOpenAds();
}

// Doubles the delay with each failure and stops at 64 s: attempt 1 gives 2 s, attempt 3 gives 8 s,
// attempts 6 and above give 64 s. The clamp also keeps the shift valid, since a negative count or
// one as wide as int would be undefined behaviour.
float VostleAdManager::RetryDelay(int attempt) {
    return static_cast<float>(1 << std::clamp(attempt, 0, 6));
}

// --- Interstitial

void VostleAdManager::InitializeInterstitialAds() {
    // The listeners go on before the first load so that its outcome is not missed. A successful
    // load ends the run of failures, so the next failure starts again at the 2 s delay.
    auto& n = sdk().interstitial;
    listen(n.loaded, [](VostleAdManager& me, const engine::AdInfo&) { me.Intertial_retryAttempt = 0; });
    listen(n.loadFailed, [](VostleAdManager& me, const std::string&, const engine::AdError&) {
        me.OnInterstitialLoadFailed();
    });
    // An ad can be shown once, so closing it asks for the next. A display failure does the same at
    // once, without the back-off, which belongs to failed loads.
    listen(n.hidden, [](VostleAdManager& me, const engine::AdInfo&) { me.LoadInterstitial(); });
    listen(n.displayFailed, [](VostleAdManager& me, const engine::AdError&, const engine::AdInfo&) {
        me.LoadInterstitial();
    });
    listen(n.revenuePaid, [](VostleAdManager& me, const engine::AdInfo& info) { me.ReportImpression(info); });
    LoadInterstitial();
}

void VostleAdManager::LoadInterstitial() { sdk().loadInterstitial(Ids->Applovin_Intertial_adUnitId); }

void VostleAdManager::OnInterstitialLoadFailed() {
    // The counter is raised before the delay is worked out, so the first failure waits 2 s, not 1
    // s.
    invokeLater("LoadInterstitial", RetryDelay(bump(Intertial_retryAttempt)));
}

void VostleAdManager::ShowIntertitialAd() {
    const std::string& unit = Ids->Applovin_Intertial_adUnitId;
    // When nothing is loaded the request is dropped and no load is started here: the close,
    // display-failure and retry paths already keep one on its way.
    if (sdk().isInterstitialReady(unit)) sdk().showInterstitial(unit);
}

// --- Rewarded

void VostleAdManager::InitializeRewardedAds() {
    auto& n = sdk().rewarded;
    // Rewarded ads count their failures separately, so trouble with interstitials does not
    // lengthen this format's delay.
    listen(n.loaded, [](VostleAdManager& me, const engine::AdInfo&) { me.Rewarded_retryAttempt = 0; });
    listen(n.loadFailed, [](VostleAdManager& me, const std::string&, const engine::AdError&) {
        me.OnRewardedLoadFailed();
    });
    listen(n.hidden, [](VostleAdManager& me, const engine::AdInfo&) { me.OnRewardedHidden(); });
    listen(n.displayFailed, [](VostleAdManager& me, const engine::AdError&, const engine::AdInfo&) {
        me.OnRewardedDisplayFailed();
    });
    // The reward is only noted here. Nothing is paid until the ad closes and OnRewardedHidden
    // reads the flag.
    listen(n.rewardReceived, [](VostleAdManager& me, const engine::AdReward&, const engine::AdInfo&) {
        engine::log::line("Used Gets a Reward");
        me.Skip = false;
    });
    listen(n.revenuePaid, [](VostleAdManager& me, const engine::AdInfo& info) { me.ReportImpression(info); });
    LoadRewardedAd();
}

void VostleAdManager::LoadRewardedAd() { sdk().loadRewarded(Ids->Applovin_Rewarded_adUnitId); }

void VostleAdManager::OnRewardedLoadFailed() {
    invokeLater("LoadRewardedAd", RetryDelay(bump(Rewarded_retryAttempt)));
}

bool VostleAdManager::IsRewardedAdReady() const { return sdk().isRewardedReady(Ids->Applovin_Rewarded_adUnitId); }

void VostleAdManager::ShowRewardedAd(RewardCallback callback) {
    // With no ad loaded the callback is discarded without being called, and the facade hears
    // nothing. A caller that must tell the player should ask IsRewardedAdReady first.
    if (!IsRewardedAdReady()) return;
    const std::string& unit = Ids->Applovin_Rewarded_adUnitId;
    sdk().showRewarded(unit);
    // Kept as a member because the outcome arrives in a later notification; OnRewardedHidden hands
    // it to the facade.
    Actionreward = std::move(callback);
    AdManager->Applovin_Hide_MREC_Ad();
}

// The reward report always comes before the close of the same ad, so the
// close is where the payout is decided: once per reported reward.
void VostleAdManager::OnRewardedHidden() {
    // Skip is true unless a reward was reported. A watched ad sets it to false, so its close pays
    // and sets it back to true; if the next ad closes without a reward, it takes the skipped
    // branch and pays nothing for the earlier one.
    if (Skip) {
        AdManager->Reward_For_Applovin_Rewarded_AD_Skipped();
        engine::log::line("Ad has been Skipped");
    } else {
        AdManager->Reward_For_Applovin_Rewarded_AD(Actionreward);
        engine::log::line("Ad has been Closed");
        Skip = true;
    }
    // Both outcomes use up the ad, so the next one is requested either way.
    LoadRewardedAd();
}

void VostleAdManager::OnRewardedDisplayFailed() {
    LoadRewardedAd();
    // An ad that could not be displayed is reported to the facade as failed, and the stored
    // callback is not passed on.
    AdManager->Reward_For_Applovin_Rewarded_AD_Failed();
}

// --- Banners and MREC

void VostleAdManager::Initialize_MainMenu_BannerAds() {
    const std::string& unit = Ids->Applovin_MainMenu_Banner_adUnitId;
    sdk().createBanner(unit, AdManager->ApplovinBannerPositions);
    sdk().setBannerBackground(unit, BannerColor);
    // Opens the gate in setBannerShown: until this is set, requests to show or hide this banner
    // are ignored.
    mainMenuBannerCreated_ = true;
    listen(sdk().banner.loaded, [](VostleAdManager&, const engine::AdInfo&) {
        engine::log::line("I have a MainMenuBanner Ad");
    });
    // Both banner units share one revenue list: reporting from here alone
    // gives one report per paid banner impression, whichever unit it was.
    listen(sdk().banner.revenuePaid, [](VostleAdManager& me, const engine::AdInfo& info) { me.ReportImpression(info); });
}

void VostleAdManager::Initialize_GamePlay_BannerAds() {
    const std::string& unit = Ids->Applovin_GamePlay_Banner_adUnitId;
    sdk().createBanner(unit, AdManager->ApplovinBannerPositions);
    sdk().setBannerBackground(unit, BannerColor);
    gamePlayBannerCreated_ = true;
    listen(sdk().banner.loaded, [](VostleAdManager&, const engine::AdInfo&) {
        engine::log::line("I have a GameplayBanner Ad");
    });
}

void VostleAdManager::InitializeMRecAds() {
    // Position and unit id are fixed at creation; ShowMRECAd and HideMRECAd do nothing until the
    // flag below is set.
    sdk().createMrec(Ids->Applovin_Mrec_adUnitId, AdManager->ApplovinMRECPositions);
    mrecCreated_ = true;
    listen(sdk().mrec.revenuePaid, [](VostleAdManager& me, const engine::AdInfo& info) { me.ReportImpression(info); });
}

void VostleAdManager::setBannerShown(bool created, const std::string& unitId, bool shown) {
    // A request made too early is dropped, not remembered: creating the banner later does not
    // replay it.
    if (!created) return;
    if (shown) sdk().showBanner(unitId);
    else sdk().hideBanner(unitId);
}

void VostleAdManager::Show_MainMenu_BannerAd() {
    // The other screen's banner is hidden first, so the two never overlap. Show_GamePlay_BannerAd
    // mirrors this.
    Hide_GamePlay_BannerAd();
    setBannerShown(mainMenuBannerCreated_, Ids->Applovin_MainMenu_Banner_adUnitId, true);
}

void VostleAdManager::Hide_MainMenu_BannerAd() {
    setBannerShown(mainMenuBannerCreated_, Ids->Applovin_MainMenu_Banner_adUnitId, false);
}

void VostleAdManager::Show_GamePlay_BannerAd() {
    Hide_MainMenu_BannerAd();
    setBannerShown(gamePlayBannerCreated_, Ids->Applovin_GamePlay_Banner_adUnitId, true);
}

void VostleAdManager::Hide_GamePlay_BannerAd() {
    setBannerShown(gamePlayBannerCreated_, Ids->Applovin_GamePlay_Banner_adUnitId, false);
}

void VostleAdManager::ShowMRECAd() {
    if (mrecCreated_) sdk().showMrec(Ids->Applovin_Mrec_adUnitId);
}

void VostleAdManager::HideMRECAd() {
    if (mrecCreated_) sdk().hideMrec(Ids->Applovin_Mrec_adUnitId);
}

// --- App-open

void VostleAdManager::InitializeAppOpenAds() {
    // This format has no retry timer. If the load fails, the next ShowAppOpenAd finds nothing
    // ready and asks again.
    sdk().loadAppOpen(Ids->AppOpen_adUnitId);
    listen(sdk().appOpen.hidden, [](VostleAdManager& me, const engine::AdInfo&) { me.OnAppOpenDismissed(); });
    listen(sdk().appOpen.revenuePaid, [](VostleAdManager& me, const engine::AdInfo& info) { me.ReportImpression(info); });
}

// The daily-reward panel waits behind the app-open ad: it opens at once when
// there is no ad to show, and otherwise when the ad is dismissed.
void VostleAdManager::ShowAppOpenAd() {
    const std::string& unit = Ids->AppOpen_adUnitId;
    bool openDailyReward;
    if (sdk().isAppOpenReady(unit)) {
        // The menu banner makes way for the full-screen ad; OnAppOpenDismissed brings it back.
        Hide_MainMenu_BannerAd();
        sdk().showAppOpen(unit);
        openDailyReward = false;
    } else {
        // Offline the SDK never started: there is nothing to load from.
        if (sdk().isInitialised()) sdk().loadAppOpen(unit);
        setBannerShown(mainMenuBannerCreated_, Ids->Applovin_MainMenu_Banner_adUnitId, true);
        openDailyReward = true;
    }
    // Both branches end with the gameplay banner hidden, since this is a main-menu moment. The
    // panel is then set to match: closed while the ad is up, open when there was none. With no
    // live menu manager, the panel step is skipped.
    Hide_GamePlay_BannerAd();
    if (engine::Object* panel = MainMenuLink::dailyRewardPanel()) panel->setActive(openDailyReward);
}

void VostleAdManager::OnAppOpenDismissed() {
    // Loads the ad for the next time, then restores what ShowAppOpenAd held back. The panel is
    // looked up afresh because the menu may have gone while the ad was showing.
    sdk().loadAppOpen(Ids->AppOpen_adUnitId);
    setBannerShown(mainMenuBannerCreated_, Ids->Applovin_MainMenu_Banner_adUnitId, true);
    if (engine::Object* panel = MainMenuLink::dailyRewardPanel()) panel->setActive(true);
}

// --- Revenue

void VostleAdManager::ReportImpression(const engine::AdInfo& info) {
    // Shared by all formats, which differ only in what info carries. The revenue is passed on
    // unchanged and labelled as US dollars: an impression worth 0.002 is logged with value 0.002
    // and currency USD.
    std::vector<engine::AnalyticsParameter> parameters{
        {"ad_platform", std::string("AppLovin")},
        {"ad_source", info.networkName},
        {"ad_unit_name", info.unitId},
        {"ad_format", info.formatName},
        {"value", info.revenue},
        {"currency", std::string("USD")},
    };
    engine::Runtime::current().analytics().logEvent("ad_impression", parameters);
    engine::log::line("ad_impression event sent for " + info.formatName);
}

// The quoted names are how scenes, timers and routines reach these members, so renaming one means
// changing each string that uses it, such as those given to invokeLater.
ENGINE_REGISTER(VostleAdManager, engine::Behaviour) {
    c.field("BannerColor", &VostleAdManager::BannerColor);
    c.field("Ids", &VostleAdManager::Ids);
    c.field("AdManager", &VostleAdManager::AdManager);
    c.field("Analytics", &VostleAdManager::Analytics);
    c.op("InitializeInterstitialAds", &VostleAdManager::InitializeInterstitialAds);
    c.op("InitializeRewardedAds", &VostleAdManager::InitializeRewardedAds);
    c.op("Initialize_MainMenu_BannerAds", &VostleAdManager::Initialize_MainMenu_BannerAds);
    c.op("Initialize_GamePlay_BannerAds", &VostleAdManager::Initialize_GamePlay_BannerAds);
    c.op("InitializeMRecAds", &VostleAdManager::InitializeMRecAds);
    c.op("InitializeAppOpenAds", &VostleAdManager::InitializeAppOpenAds);
    c.op("ShowIntertitialAd", &VostleAdManager::ShowIntertitialAd);
    c.op("Show_MainMenu_BannerAd", &VostleAdManager::Show_MainMenu_BannerAd);
    c.op("Hide_MainMenu_BannerAd", &VostleAdManager::Hide_MainMenu_BannerAd);
    c.op("Show_GamePlay_BannerAd", &VostleAdManager::Show_GamePlay_BannerAd);
    c.op("Hide_GamePlay_BannerAd", &VostleAdManager::Hide_GamePlay_BannerAd);
    c.op("ShowMRECAd", &VostleAdManager::ShowMRECAd);
    c.op("HideMRECAd", &VostleAdManager::HideMRECAd);
    c.op("ShowAppOpenAd", &VostleAdManager::ShowAppOpenAd);
    // The retry timers call these by name.
    c.op("LoadInterstitial", &VostleAdManager::LoadInterstitial);
    c.op("LoadRewardedAd", &VostleAdManager::LoadRewardedAd);
    // onStart starts this by name.
    c.routine("wait", &VostleAdManager::wait);
}
