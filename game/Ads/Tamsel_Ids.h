// The ad unit identifiers and the mediation SDK's credentials. The defaults are
// placeholders; the first scene carries the real values.
#pragma once

#include <string>

#include "engine/component.h"

class Tamsel_Ids : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_Ids)
public:
    Tamsel_Ids() = default;

    std::string Applovin_Intertial_adUnitId = "YOUR_INTERTIAL_UNIT_ID";
    std::string Applovin_MainMenu_Banner_adUnitId = "YOUR_MainMenu_BANNER_AD_UNIT_ID";
    std::string Applovin_GamePlay_Banner_adUnitId = "YOUR_GamePlay_BANNER_AD_UNIT_ID";
    std::string Applovin_Mrec_adUnitId = "YOUR_MREC_AD_UNIT_ID";
    std::string AppOpen_adUnitId = "YOUR_AppOpen_AD_UNIT_ID";
    std::string Applovin_Rewarded_adUnitId = "YOUR_REWARDED_UNIT_ID";
    // Handed to the SDK only; never written to the log.
    std::string Applovin_Max_SDKKey;
    std::string Applovin_Max_UserId;
};
