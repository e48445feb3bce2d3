/*
 * Forwards a screen manager's ad requests to the shared AdManager, choosing the banner by the kind
 * given at construction. The interstitial alone has steps of its own: a saved "RemoveAds" other
 * than 0 stops it, and otherwise a routine on the manager puts the wait panel up around the
 * request.
 */
#include "Ads/ScreenAds.h"

#include <utility>

#include "engine/pref_store.h"
#include "engine/runtime.h"

void ScreenAds::Show_Banner_Ad() const {
    if (banner_ == Banner::MainMenu) AdManager::Instance->Applovin_Show_MainMenu_Banner_Ad();
    else AdManager::Instance->Applovin_Show_GamePlay_Banner_Ad();
}

void ScreenAds::Show_MREC_Ad() const { AdManager::Instance->Applovin_Show_MREC_Ad(); }

void ScreenAds::Hide_MREC_Ad() const { AdManager::Instance->Applovin_Hide_MREC_Ad(); }

void ScreenAds::Show_AppOpen_Ad() const { AdManager::Instance->Applovin_Show_AppOpen_Ad(); }

void ScreenAds::Show_Rewarded_Ad(RewardCallback callback) const {
    AdManager::Instance->Applovin_Show_Rewarded_Ad(std::move(callback));
}

void ScreenAds::Show_Intertial_Ad(engine::Behaviour& manager, const engine::Ref<engine::Object>& adWaitPanel) const {
    if (engine::Runtime::current().prefs().getInt("RemoveAds") != 0) return;
    manager.startRoutine(Show_Intertial_Wait(adWaitPanel));
}

// The handle is taken by value because the routine outlives the call that starts it: a reference
// parameter could dangle after the first wait.
engine::Routine ScreenAds::Show_Intertial_Wait(engine::Ref<engine::Object> adWaitPanel) {
    co_await engine::waitSeconds(0.2);
    adWaitPanel->setActive(true);
    co_await engine::waitSeconds(0.3);
    try {
        AdManager::Instance->Applovin_Show_Intertial_Ad();
    } catch (...) {
        // Without a facade there is no ad, but the panel must not stay up and
        // block the screen.
        adWaitPanel->setActive(false);
        throw;
    }
    adWaitPanel->setActive(false);
}
