#include "race-input/RaceTapKeys.h"

#include "engine/input.h"
#include "engine/object.h"
#include "engine/runtime.h"

ENGINE_REGISTER(RaceTapKeys, engine::Behaviour) { c.field("button", &RaceTapKeys::button); }

void RaceTapKeys::onStart() {
    if (!button) button = object().get<engine::Button>();
}

void RaceTapKeys::onFrame() {
    engine::Button* b = button.get();
    if (!b) return;
    const engine::Input& in = engine::Runtime::current().input();
    using engine::Key;
    if (in.keyDown(Key::Space) || in.keyDown(Key::Enter)) {
        // A second key going down while the first is held is a tap of its own:
        // players drum Space and Enter in turn, and each stroke must count.
        if (holding_) b->pointerUp();
        holding_ = false;
        if (b->canReceive() && !b->held()) {
            b->pointerDown();
            holding_ = b->held();
        }
    }
    // Checked in the same frame too, so a stroke shorter than a frame still clicks.
    if (holding_ && !in.keyHeld(Key::Space) && !in.keyHeld(Key::Enter)) {
        holding_ = false;
        b->pointerUp();
    }
}

void RaceTapKeys::onDisable() {
    // The controls went away under a held key: let the button go without a click,
    // as a finger sliding off it would.
    if (holding_ && button) button->pointerUpOutside();
    holding_ = false;
}
