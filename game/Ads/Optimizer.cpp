/*
 * Keeps the screen on from creation and leaves the rest of the tuning to a routine started by its
 * registered name.
 */
#include "Ads/Optimizer.h"

#include "Scripts/DeviceTuning.h"

ENGINE_REGISTER(Optimizer, engine::Behaviour) {
    c.field("waitTime", &Optimizer::waitTime);
    c.routine("wait", &Optimizer::wait);
}

void Optimizer::onCreate() {
    device_tuning::KeepScreenOn();
    startRoutine("wait");
}

engine::Routine Optimizer::wait() { return device_tuning::ApplyAfter(waitTime); }
