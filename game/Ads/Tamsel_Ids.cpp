/*
 * Exposes the ad unit ids and SDK credentials as named fields for the scene to fill.
 * VostleAdManager reads them through its Ids handle: the credentials just before it starts the
 * SDK, the unit ids at each request.
 */
#include "Ads/Tamsel_Ids.h"

ENGINE_REGISTER(Tamsel_Ids, engine::Behaviour) {
    c.field("Applovin_Intertial_adUnitId", &Tamsel_Ids::Applovin_Intertial_adUnitId);
    c.field("Applovin_MainMenu_Banner_adUnitId", &Tamsel_Ids::Applovin_MainMenu_Banner_adUnitId);
    c.field("Applovin_GamePlay_Banner_adUnitId", &Tamsel_Ids::Applovin_GamePlay_Banner_adUnitId);
    c.field("Applovin_Mrec_adUnitId", &Tamsel_Ids::Applovin_Mrec_adUnitId);
    c.field("AppOpen_adUnitId", &Tamsel_Ids::AppOpen_adUnitId);
    c.field("Applovin_Rewarded_adUnitId", &Tamsel_Ids::Applovin_Rewarded_adUnitId);
    c.field("Applovin_Max_SDKKey", &Tamsel_Ids::Applovin_Max_SDKKey);
    c.field("Applovin_Max_UserId", &Tamsel_Ids::Applovin_Max_UserId);
}
