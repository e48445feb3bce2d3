// Space and Enter tap a race's tap button, for players on a keyboard. A key
// press goes down the same path a finger does: the button's press, and on the
// key's release its release and click, so the race hears exactly what a tap
// would have told it. Only a button a finger could reach right now (active and
// interactable) takes the key.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/button.h"

class RaceTapKeys : public engine::Behaviour {
    ENGINE_COMPONENT(RaceTapKeys)
public:
    RaceTapKeys() = default;

    // The button to tap; the one on this object when left empty.
    engine::Ref<engine::Button> button;

    void onStart() override;
    void onFrame() override;
    void onDisable() override;

private:
    // True while this behaviour, not a pointer, holds the button down.
    bool holding_ = false;
};
