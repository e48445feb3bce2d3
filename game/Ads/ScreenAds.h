// The six ad operations both screen managers offer, written once. A manager
// holds one ScreenAds, says which banner is its own, and forwards its
// operations here; the interstitial behind the wait panel runs as a routine of
// the manager, so it ends with the manager's scene.
//
//     ScreenAds ads{ScreenAds::Banner::GamePlay};
//     void Show_Intertial_Ad() { ads.Show_Intertial_Ad(*this, AdWAitPanel); }
//     engine::Routine Show_Intertial_Wait() { return ScreenAds::Show_Intertial_Wait(AdWAitPanel); }
#pragma once

#include "Ads/AdManager.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/routine.h"

class ScreenAds {
public:
    enum class Banner { MainMenu, GamePlay };

    explicit ScreenAds(Banner banner) : banner_(banner) {}

    Banner banner() const { return banner_; }

    // Each asks the facade for one thing and adds nothing: the facade's guard
    // covers them, and "RemoveAds" plays no part.
    void Show_Banner_Ad() const;
    void Show_MREC_Ad() const;
    void Hide_MREC_Ad() const;
    void Show_AppOpen_Ad() const;
    void Show_Rewarded_Ad(RewardCallback callback) const;

    // The only ad path that honours "RemoveAds": unless it is set, starts
    // Show_Intertial_Wait on the manager.
    void Show_Intertial_Ad(engine::Behaviour& manager, const engine::Ref<engine::Object>& adWaitPanel) const;

    // 0.2 s, then the wait panel for 0.3 s, then the interstitial request and
    // the panel hidden again in the same frame.
    static engine::Routine Show_Intertial_Wait(engine::Ref<engine::Object> adWaitPanel);

private:
    Banner banner_;
};
