// The one object every scene asks for ads. It forwards each request to the
// mediation integration behind an error guard, routes the outcome of a
// rewarded ad back to the caller's callback, and owns the start-up switch from
// the first scene to the menu. Its object survives every scene load, and takes
// the integration, the identifiers and the analytics component with it.
#pragma once

#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/services/ad_service.h"

class VostleAdManager;

// What a caller of a rewarded ad wants done once the reward is earned. It runs
// at most once, when the ad closes after the network reported the reward.
using RewardCallback = std::function<void()>;

class AdManager : public engine::Behaviour {
    ENGINE_COMPONENT(AdManager)
public:
    AdManager() = default;

    static engine::Ref<AdManager> Instance;

    engine::Ref<::VostleAdManager> VostleAdManager;
    std::string managerSceneName;
    engine::ScreenAnchor ApplovinBannerPositions = engine::ScreenAnchor::BottomCentre;
    engine::ScreenAnchor ApplovinMRECPositions = engine::ScreenAnchor::CentreLeft;

    void onCreate() override;

    void Applovin_Show_MainMenu_Banner_Ad();
    void Applovin_Hide_MainMenu_Banner_Ad();
    void Applovin_Show_GamePlay_Banner_Ad();
    void Applovin_Hide_GamePlay_Banner_Ad();
    void Applovin_Show_Intertial_Ad();
    void Applovin_Show_Rewarded_Ad(RewardCallback callback);
    void Applovin_Show_MREC_Ad();
    void Applovin_Hide_MREC_Ad();
    void Applovin_Show_AppOpen_Ad();

    // Whether a rewarded ad is loaded and would show now; false when the
    // integration cannot tell (the failure is logged as the guard does).
    bool Applovin_Rewarded_Ad_Ready();
    // The "NoVideo" popup, for a rewarded button that found no ad ready and
    // says so rather than doing nothing.
    void Applovin_Show_No_Video_Popup();

    // Outcomes of a rewarded ad, reported by the integration.
    void Reward_For_Applovin_Rewarded_AD(RewardCallback callback);
    void Reward_For_Applovin_Rewarded_AD_Skipped();
    void Reward_For_Applovin_Rewarded_AD_Failed();
    void Reward_For_Applovin_Rewarded_Intertial_AD();
    void Reward_For_Applovin_Rewarded_Intertial_AD_Skipped();
    void Reward_For_Applovin_Rewarded_Intertial_AD_Failed();

    void LoadScene();
    // Waits 7 s of game time, then leaves for managerSceneName.
    engine::Routine Load();

private:
    // Runs body; any error it raises is written to the log and goes no further.
    template <class F>
    void guard(const char* operation, F&& body);
    void No_Video_Ad_Popup();
};
