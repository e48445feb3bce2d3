/*
 * Keeps the screen on from creation, then starts a routine by its registered name that applies the
 * tuning after waitTime.
 */
#include "Scripts/Tamsel_Optimizer.h"

#include "Scripts/DeviceTuning.h"

ENGINE_REGISTER(Tamsel_Optimizer, engine::Behaviour) {
    c.field("waitTime", &Tamsel_Optimizer::waitTime);
    c.routine("wait", &Tamsel_Optimizer::wait);
}

void Tamsel_Optimizer::onCreate() {
    device_tuning::KeepScreenOn();
    startRoutine("wait");
}

engine::Routine Tamsel_Optimizer::wait() { return device_tuning::ApplyAfter(waitTime); }
