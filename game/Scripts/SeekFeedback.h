// Closes the moments of a search for the player: a find pops a burst naming how
// many babies are left, a wrong guess pops "-1 turn" by the turns counter and
// over the parent's head, where the wrong-guess marker stays, so the marker is
// explained the moment it appears. It only watches the session's counters and
// shows widgets; the rules stay with the session.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui/text.h"

class SeekFeedback : public engine::Behaviour {
    ENGINE_COMPONENT(SeekFeedback)
public:
    SeekFeedback() = default;

    engine::Ref<engine::Object> foundBurst;  // shown afresh at each find (a Popup)
    engine::Ref<engine::Text> foundText;     // "Found one! 1 to go" / "All babies found!"
    engine::Ref<engine::Object> foundPulse;  // the babies counter, popped at a find
    engine::Ref<engine::Object> turnUsed;    // "-1 turn" beside the turns counter (a Popup)
    engine::Ref<engine::Object> turnUsedWorld;  // the same over the parent's head (a Popup)
    engine::Ref<engine::Object> turnsPulse;  // the turns counter, popped at a wrong guess
    // Shown instead of "-1 turn" by the counter when the guess was the last one
    // allowed: the counters leave with the controls, and the level is lost.
    engine::Ref<engine::Object> noTurnsLeft;

    void onStart() override;
    void onFrame() override;

private:
    static void show(engine::Object* popup);

    int found_ = 0;
    int failed_ = 0;
};

// The burst's words for `found` babies of `total`.
std::string foundMessage(int found, int total);
