// The character unlock meter of the complete panel. Each showing moves the meter
// one step (empty, half, full); a full meter offers its character for a
// rewarded ad, and the next showing starts a new cycle. The progress is the
// preference "gunsFiller", so it carries over between levels and runs.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

class CharacterUnlockManager : public engine::Behaviour {
    ENGINE_COMPONENT(CharacterUnlockManager)
public:
    CharacterUnlockManager() = default;

    // One display per character index, named by the index; child 0 of each
    // carries the meter's fill image.
    std::vector<engine::Ref<engine::Object>> ary_charcters;
    // The locked characters, in the order the enablings found them.
    std::vector<engine::Ref<engine::Object>> list_privateCharacters;
    int myGunIndex = 0;  // place in list_privateCharacters of the character on offer
    engine::Ref<engine::Object> btn_rewarded;
    engine::Ref<engine::Text> txt_perc;
    engine::Ref<engine::Object> particles;
    engine::Ref<engine::Object> particles_half;
    engine::Ref<engine::Object> btn_exit;
    engine::Ref<engine::Object> btn_noThanks;

    void onEnable() override;
    void onFrame() override;

    void OnRewardedBuy();

    // The fill image of the character on offer, or nullptr when none is offered.
    engine::FillImage* offeredFill() const;

private:
    void Init();
    engine::Routine AddPerc();
    engine::Routine Off();
    void unlockOffered();
};
