/*
 * Chooses between two objects by a stored flag each time it is enabled. Seen() only sets the flag,
 * so what is on show stays until the next enabling.
 */
#include "Scripts/HowToPlay.h"

#include "Scripts/SavedProgress.h"

ENGINE_REGISTER(HowToPlay, engine::Behaviour) {
    c.field("firstTime", &HowToPlay::firstTime);
    c.field("later", &HowToPlay::later);
    c.op("Seen", &HowToPlay::Seen);
}

void HowToPlay::onEnable() {
    const bool first = saved::read(saved::HowToPlaySeen) == 0;
    if (firstTime) firstTime->setActive(first);
    if (later) later->setActive(!first);
}

void HowToPlay::Seen() {
    if (saved::read(saved::HowToPlaySeen) == 0) saved::setFlag(saved::HowToPlaySeen);
}
