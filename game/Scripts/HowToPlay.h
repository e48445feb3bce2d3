// The first level a player ever starts explains the controls on its objective
// panel; later sessions show the plain objective. Whether it has been seen is
// kept in the store, set when the panel is confirmed.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"

class HowToPlay : public engine::Behaviour {
    ENGINE_COMPONENT(HowToPlay)
public:
    HowToPlay() = default;

    engine::Ref<engine::Object> firstTime;  // shown until the player has seen it once
    engine::Ref<engine::Object> later;      // shown from then on

    void onEnable() override;
    // The panel was confirmed: from now on the plain objective shows.
    void Seen();
};
