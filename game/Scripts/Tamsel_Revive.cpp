/*
 * Counts the offer down frame by frame and, when time runs out, swaps the revive panel for the
 * fail panel. Buy and Revive are the two ways out: both end in Reward, which lets the session go
 * on. Buy pays from the stored balance first, while Revive waits for the ad's callback.
 */
#include "Scripts/Tamsel_Revive.h"

#include <string>

#include "Ads/AdManager.h"
#include "Scripts/SavedProgress.h"
#include "Scripts/Tamsel_GameplayManager.h"
#include "Scripts/Tamsel_SoundManager.h"
#include "engine/audio/sound_source.h"
#include "engine/log.h"
#include "engine/time.h"

ENGINE_REGISTER(Tamsel_Revive, engine::Behaviour) {
    c.field("timeRemaining", &Tamsel_Revive::timeRemaining);
    c.field("counterText", &Tamsel_Revive::counterText);
    c.field("buyCoin", &Tamsel_Revive::buyCoin);
    c.field("amount", &Tamsel_Revive::amount);
    c.field("notEnoughCoins", &Tamsel_Revive::notEnoughCoins);
    c.op("Buy", &Tamsel_Revive::Buy);
    c.op("Revive", &Tamsel_Revive::Revive);
    c.op("Reward", &Tamsel_Revive::Reward);
}

void Tamsel_Revive::onStart() { buyCoin->text = std::to_string(amount); }

void Tamsel_Revive::onFrame() {
    // After the offer expires, later frames stop here until onDisable refills the time, so the
    // failure steps run once per offer.
    if (!(timeRemaining > 0)) return;
    timeRemaining -= engine::time::delta();
    // The cast drops the fraction: 4.9 s left shows 4, and the whole last second shows 0.
    counterText->text = std::to_string(static_cast<int>(timeRemaining));
    if (timeRemaining > 0) return;
    Tamsel_GameplayManager& session = *Tamsel_GameplayManager::Instance;
    session.gameplayPanels.RevivePanel->setActive(false);
    session.gameplayPanels.FailPanel->setActive(true);
    Tamsel_SoundManager::instance->cry->stop();
    Tamsel_SoundManager::instance->playLevelFailSound(1);
    AdManager::Instance->Applovin_Show_Intertial_Ad();
    engine::log::line("levelFAil");
}

// Every loss starts a fresh five-second offer.
void Tamsel_Revive::onDisable() { timeRemaining = 5; }

void Tamsel_Revive::Buy() {
    // A balance equal to the price is enough: 150 coins pay for an amount of 150.
    if (saved::read(saved::TotalCoins) < amount) {
        notEnoughCoins->setActive(true);
        return;
    }
    Tamsel_GameplayManager::Instance->DeductCoins(amount);
    Reward();
    AdManager::Instance->Applovin_Hide_MREC_Ad();
}

void Tamsel_Revive::Revive() {
    // The callback may outlive this object, so it holds a handle and grants nothing once that
    // reads as null.
    engine::Ref<Tamsel_Revive> self(this);
    AdManager::Instance->Applovin_Show_Rewarded_Ad([self] {
        if (Tamsel_Revive* offer = self.get()) offer->Reward();
    });
}

void Tamsel_Revive::Reward() {
    Tamsel_GameplayManager::Instance->Revive();
    AdManager::Instance->Applovin_Hide_MREC_Ad();
}
