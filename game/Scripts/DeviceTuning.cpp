/*
 * Picks a quality level from the device's memory, stores it and puts it into force together with a
 * fixed frame rate, at once or after a wait.
 */
#include "Scripts/DeviceTuning.h"

#include "Scripts/SavedProgress.h"
#include "engine/runtime.h"
#include "engine/services/device.h"

namespace device_tuning {

// Each bound is exclusive: 2500 MB gives level 1 and 2501 gives 2. Zero or a negative size falls
// through to 0.
int QualityForMemory(int megabytes) {
    if (megabytes > 3500) return 3;
    if (megabytes > 2500) return 2;
    if (megabytes > 1500) return 1;
    return 0;
}

void KeepScreenOn() { engine::Runtime::current().device().setSleepTimeout(engine::Device::kNeverSleep); }

void Apply() {
    engine::Device& device = engine::Runtime::current().device();
    device.setTargetFrameRate(60);
    device.setVSyncCount(0);
    int level = QualityForMemory(device.systemMemoryMB());
    saved::write(saved::Quality, level);
    device.setQualityLevel(level);
}

engine::Routine ApplyAfter(float seconds) {
    co_await engine::waitSeconds(seconds);
    Apply();
}

}  // namespace device_tuning
