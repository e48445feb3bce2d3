// The revive offer on the revive panel: five seconds to go on with every
// wrong-guess turn back, for coins or for a rewarded ad, then the fail panel.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui/text.h"

class Tamsel_Revive : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_Revive)
public:
    Tamsel_Revive() = default;

    float timeRemaining = 5;
    engine::Ref<engine::Text> counterText;
    engine::Ref<engine::Text> buyCoin;
    int amount = 150;
    engine::Ref<engine::Object> notEnoughCoins;

    void onStart() override;
    void onFrame() override;
    void onDisable() override;

    void Buy();
    void Revive();
    void Reward();
};
