/*
 * Counts line crossings for both racers and reports the result to the track race manager. The
 * object's tag tells who crossed, and other tags are ignored. The father's count is also shown on
 * screen, while the baby's stays internal.
 */
#include "Scripts/Tamsel_TrackTriggerEvent.h"

#include <string>

#include "Scripts/Tamsel_TrackRaceManger.h"
#include "engine/log.h"
#include "engine/object.h"

ENGINE_REGISTER(Tamsel_TrackTriggerEvent, engine::Behaviour) {
    c.field("fatherEvent", &Tamsel_TrackTriggerEvent::fatherEvent);
    c.field("BabyEvent", &Tamsel_TrackTriggerEvent::BabyEvent);
    c.field("babyLaps", &Tamsel_TrackTriggerEvent::babyLaps);
    c.field("fatherLaps", &Tamsel_TrackTriggerEvent::fatherLaps);
    c.field("totalLaps", &Tamsel_TrackTriggerEvent::totalLaps);
    c.field("Laps", &Tamsel_TrackTriggerEvent::Laps);
}

void Tamsel_TrackTriggerEvent::onStart() { showLaps(); }

void Tamsel_TrackTriggerEvent::showLaps() {
    Laps->text = "Laps:" + std::to_string(fatherLaps) + "/" + std::to_string(totalLaps);
}

void Tamsel_TrackTriggerEvent::onTrigger(engine::Object& other) {
    if (other.compareTag("Father")) {
        // The count starts at 1, so with totalLaps 3 two crossings raise it to 3 and the third
        // wins.
        if (fatherLaps < totalLaps) {
            ++fatherLaps;
            showLaps();
        } else {
            fatherEvent.invoke();
            Tamsel_TrackRaceManger::instance->Win();
        }
        engine::log::line("Father");
    } else if (other.compareTag("Baby")) {
        // The baby's limit is fixed at 2 and does not follow totalLaps: its first crossing raises
        // 1 to 2, its second loses the race.
        if (babyLaps >= 2) {
            Tamsel_TrackRaceManger::instance->Lose();
            BabyEvent.invoke();
        } else {
            ++babyLaps;
        }
        engine::log::line("Baby");
    }
}
