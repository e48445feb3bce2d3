/*
 * Turns the first racer's arrival into a result: the scene event fires, then the race chosen by
 * the flags gets Win for the father or Lose for the baby. Runner takes precedence if both flags
 * are set; with neither, just the event and the log line happen. Objects with other tags return
 * early, so they cannot stop the runners.
 */
#include "Scripts/Tamsel_TriggerEvent.h"

#include "Scripts/Tamsel_RunnerMager.h"
#include "Tamsel_ClimbRaceManger.h"
#include "engine/log.h"
#include "engine/object.h"

ENGINE_REGISTER(Tamsel_TriggerEvent, engine::Behaviour) {
    c.field("fatherEvent", &Tamsel_TriggerEvent::fatherEvent);
    c.field("BabyEvent", &Tamsel_TriggerEvent::BabyEvent);
    c.field("Runner", &Tamsel_TriggerEvent::Runner);
    c.field("Climb", &Tamsel_TriggerEvent::Climb);
}

void Tamsel_TriggerEvent::onTrigger(engine::Object& other) {
    if (other.compareTag("Father")) {
        fatherEvent.invoke();
        engine::log::line("Father");
        if (Runner) Tamsel_RunnerMager::instance->Win();
        else if (Climb) Tamsel_ClimbRaceManger::instance->Win();
    } else if (other.compareTag("Baby")) {
        BabyEvent.invoke();
        engine::log::line("baby");
        if (Runner) Tamsel_RunnerMager::instance->Lose();
        else if (Climb) Tamsel_ClimbRaceManger::instance->Lose();
    } else {
        return;
    }
    // Freezes both runners, so the one behind never arrives.
    if (Tamsel_RunnerMager* runner = Tamsel_RunnerMager::instance.get()) runner->play = false;
}
