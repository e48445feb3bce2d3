#include "Tamsel_Timer.h"

#include <string>

#include "Scripts/Tamsel_RunnerMager.h"
#include "Scripts/Tamsel_TrackRaceManger.h"
#include "Tamsel_ClimbRaceManger.h"
#include "engine/object.h"
#include "engine/time.h"

ENGINE_REGISTER(Tamsel_Timer, engine::Behaviour) {
    c.field("timeRemaining", &Tamsel_Timer::timeRemaining);
    c.field("Conter", &Tamsel_Timer::Conter);
    c.field("tracrkRace", &Tamsel_Timer::tracrkRace);
    c.field("runnerRace", &Tamsel_Timer::runnerRace);
    c.field("ClimbRace", &Tamsel_Timer::ClimbRace);
}

void Tamsel_Timer::onFrame() {
    if (timeRemaining > 0) {
        timeRemaining -= engine::time::delta();
        Conter->text = timeRemaining > 1 ? std::to_string(static_cast<int>(timeRemaining)) : std::string("Go!!!");
        return;
    }
    // Hiding first: the countdown is ready for another run if it is ever shown again.
    object().setActive(false);
    startRace();
}

// A countdown shown again starts from the full time.
void Tamsel_Timer::onDisable() { timeRemaining = 3; }

void Tamsel_Timer::startRace() {
    if (tracrkRace) Tamsel_TrackRaceManger::instance->Play();
    else if (runnerRace) Tamsel_RunnerMager::instance->Play();
    else if (ClimbRace) Tamsel_ClimbRaceManger::instance->Play();
}
