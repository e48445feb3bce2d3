/*
 * Works out what the claim button pays and pays it after a rewarded ad. rewardMultipler leaves the
 * amount in totalREward and on the button; Claim shows the ad, whose callback runs reward, which
 * pays what the field then holds. The gameplay manager's Instance must exist for all three.
 */
#include "Scripts/RewardMeterPointer.h"

#include <stdexcept>
#include <string>

#include "Ads/AdManager.h"
#include "Scripts/SavedProgress.h"
#include "Scripts/Tamsel_GameplayManager.h"
#include "engine/anim/animation_controller.h"
#include "engine/log.h"
#include "engine/object.h"

ENGINE_REGISTER(RewardMeterPointer, engine::Behaviour) {
    c.field("Mutipler", &RewardMeterPointer::Mutipler);
    c.field("RewardBtnText", &RewardMeterPointer::RewardBtnText);
    c.field("totalREward", &RewardMeterPointer::totalREward);
    c.op("rewardMultipler", &RewardMeterPointer::rewardMultipler);
    c.op("Claim", &RewardMeterPointer::Claim);
    c.op("reward", &RewardMeterPointer::reward);
}

void RewardMeterPointer::rewardMultipler(int multipler) {
    engine::log::line(std::to_string(multipler) + "x");
    const Essentials& session = Tamsel_GameplayManager::Instance->essentials;
    const int level = session.SelectedLevel;
    // The negative test comes first, so the cast to size_t only sees values of 0 or more.
    if (level < 0 || static_cast<std::size_t>(level) >= session.LevelPrize.size())
        throw std::out_of_range("LevelPrize has no entry for level " + std::to_string(level));
    // A prize of 500 at 3x pays 1500; widening before the multiplication keeps a huge product from
    // overflowing int before it is clamped.
    const int prize = session.LevelPrize[static_cast<std::size_t>(level)];
    // Held at the int range, as every coin sum of the game is.
    const int amount = saved::addSaturated(0, static_cast<long long>(prize) * multipler);
    RewardBtnText->text = std::to_string(amount);
    totalREward = amount;
}

void RewardMeterPointer::Claim() {
    // The callback holds a handle instead of this: if the pointer is gone when the ad ends,
    // nothing is paid.
    engine::Ref<RewardMeterPointer> self(this);
    AdManager::Instance->Applovin_Show_Rewarded_Ad([self] {
        if (RewardMeterPointer* pointer = self.get()) pointer->reward();
    });
}

void RewardMeterPointer::reward() {
    if (auto* swing = object().get<engine::AnimationController>()) swing->setEnabled(false);
    Tamsel_GameplayManager& session = *Tamsel_GameplayManager::Instance;
    session.AdCoins(totalREward);
    session.Next();
}
