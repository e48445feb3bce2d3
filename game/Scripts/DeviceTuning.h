// What both optimizers do to the device: keep the screen on from the start, and
// after their wait fix the frame rate and pick the quality level from the
// memory size.
#pragma once

#include "engine/routine.h"

namespace device_tuning {

// The quality level for a device with this much memory (MB): more memory, a
// higher level, 0 to 3.
int QualityForMemory(int megabytes);

// The display never sleeps while the game runs.
void KeepScreenOn();

// 60 frames per second with vertical sync off, so the rate governs; then the
// memory's quality level, stored under "Quality" and applied.
void Apply();

// Waits `seconds` of game time, then Apply(). The time scale holds the wait.
engine::Routine ApplyAfter(float seconds);

}  // namespace device_tuning
