// The game's only contact with the ad mediation SDK: starts it when the
// network is reachable, prepares every format, keeps the full-screen formats
// loaded with a back-off on failures, turns the rewarded ad's notifications
// into a payout decision for the facade, reports every paid impression to
// analytics, and shows the app-open ad in front of the daily-reward panel.
#pragma once

#include <functional>
#include <vector>

#include "Ads/AdManager.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "engine/services/ad_service.h"

class Tamsel_Ids;
class Analytics;

class VostleAdManager : public engine::Behaviour {
    ENGINE_COMPONENT(VostleAdManager)
public:
    VostleAdManager() = default;

    engine::Color BannerColor{0, 0, 0, 1};
    engine::Ref<Tamsel_Ids> Ids;
    engine::Ref<::AdManager> AdManager;
    engine::Ref<::Analytics> Analytics;
    // True while no reward was reported since the last payout.
    bool Skip = true;
    int Intertial_retryAttempt = 0;
    RewardCallback Actionreward;
    int Rewarded_retryAttempt = 0;

    void onStart() override;
    void onDestroy() override;

    // Waits for the first scene to settle, then starts the SDK, analytics and
    // the facade's start-up switch.
    engine::Routine wait();

    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    void Initialize_MainMenu_BannerAds();
    void Initialize_GamePlay_BannerAds();
    void InitializeMRecAds();
    void InitializeAppOpenAds();

    void ShowIntertitialAd();
    void ShowRewardedAd(RewardCallback callback);
    // The loaded check ShowRewardedAd makes, for a caller that tells the player.
    bool IsRewardedAdReady() const;
    void Show_MainMenu_BannerAd();
    void Hide_MainMenu_BannerAd();
    void Show_GamePlay_BannerAd();
    void Hide_GamePlay_BannerAd();
    void ShowMRECAd();
    void HideMRECAd();
    void ShowAppOpenAd();

    // Seconds before the next load after the n-th failure in a row.
    static float RetryDelay(int attempt);

private:
    void LoadInterstitial();
    void LoadRewardedAd();

    void OnSdkInitialised();
    void OnInterstitialLoadFailed();
    void OnRewardedLoadFailed();
    void OnRewardedHidden();
    void OnRewardedDisplayFailed();
    void OnAppOpenDismissed();
    void ReportImpression(const engine::AdInfo& info);

    // Attaches a handler that runs only while this integration exists, and
    // remembers how to take it off again.
    template <class... Args, class F>
    void listen(engine::NotificationList<Args...>& list, F handler);

    // Banners and the MREC only exist once the SDK made them; asking the SDK
    // to show or hide one before that (offline, or too early) would be asking
    // about an ad view that is not there.
    void setBannerShown(bool created, const std::string& unitId, bool shown);

    bool mainMenuBannerCreated_ = false;
    bool gamePlayBannerCreated_ = false;
    bool mrecCreated_ = false;
    std::vector<std::function<void()>> detach_;
};
