/*
 * Compares the session's find and wrong-guess counters with the values seen in the previous frame
 * and shows widgets when one has risen. onStart takes the first values, onFrame compares and then
 * stores them.
 */
#include "Scripts/SeekFeedback.h"

#include <string>

#include "Scripts/Popup.h"
#include "Scripts/Tamsel_GameplayManager.h"
#include "Scripts/Tamsel_LevelConfig.h"

ENGINE_REGISTER(SeekFeedback, engine::Behaviour) {
    c.field("foundBurst", &SeekFeedback::foundBurst);
    c.field("foundText", &SeekFeedback::foundText);
    c.field("foundPulse", &SeekFeedback::foundPulse);
    c.field("turnUsed", &SeekFeedback::turnUsed);
    c.field("turnUsedWorld", &SeekFeedback::turnUsedWorld);
    c.field("turnsPulse", &SeekFeedback::turnsPulse);
    c.field("noTurnsLeft", &SeekFeedback::noTurnsLeft);
}

// With 2 of 3 found this gives "Found one! 1 to go".
std::string foundMessage(int found, int total) {
    const int left = total - found;
    if (left <= 0) return total == 1 ? "You found the baby!" : "All babies found!";
    return "Found one! " + std::to_string(left) + " to go";
}

// Starting from the session's current counts keeps earlier finds and guesses from being announced
// as new.
void SeekFeedback::onStart() {
    if (Tamsel_GameplayManager* m = Tamsel_GameplayManager::Instance.get()) {
        found_ = m->essentials.currentBabyFind;
        failed_ = m->essentials.failedTurns;
    }
}

void SeekFeedback::show(engine::Object* popup) {
    if (!popup) return;
    if (auto* p = popup->get<Popup>()) p->Show();
    else popup->setActive(true);
}

void SeekFeedback::onFrame() {
    Tamsel_GameplayManager* m = Tamsel_GameplayManager::Instance.get();
    if (!m) return;
    const Essentials& e = m->essentials;
    // Two finds within one frame give a single burst, worded with the newer count.
    if (e.currentBabyFind > found_) {
        if (foundText) {
            const int total = static_cast<int>(m->levelConfig().babyAiData.size());
            foundText->text = foundMessage(e.currentBabyFind, total);
        }
        show(foundBurst.get());
        show(foundPulse.get());
    }
    // A revive gives the turns back: the counter falls, and that is no wrong guess.
    if (e.failedTurns > failed_) {
        show(turnUsedWorld.get());
        // With 3 turns allowed, the third wrong guess shows noTurnsLeft; if that is not set, the
        // ordinary widgets appear instead.
        if (e.failedTurns >= e.totalFailTurns && noTurnsLeft) {
            show(noTurnsLeft.get());
        } else {
            show(turnUsed.get());
            show(turnsPulse.get());
        }
    }
    // Stored on a fall too: after a drop from 3 to 2, the next rise to 3 counts as a new guess.
    found_ = e.currentBabyFind;
    failed_ = e.failedTurns;
}
