// The pointer of the reward multiplier meter on the complete panel. Its swing is
// an animation on the same object, which reports the multiplier of the zone
// under the pointer; the claim button then pays the level's prize times that
// multiplier through a rewarded ad, on top of the prize already paid, and moves
// on to the next level.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/text.h"

class RewardMeterPointer : public engine::Behaviour {
    ENGINE_COMPONENT(RewardMeterPointer)
public:
    RewardMeterPointer() = default;

    int Mutipler = 0;  // kept for the scene; the zones report their own multiplier
    engine::Ref<engine::Text> RewardBtnText;
    int totalREward = 0;  // what a claim pays now

    void rewardMultipler(int multipler);
    void Claim();
    void reward();
};
