/*
 * Blends frame gaps into an average and, once enough time has passed since the last change, moves
 * the scale one step and restarts both.
 */
#include "render/gl/frame_rate_hold.h"

#include <algorithm>

namespace engine::gfx {

bool FrameRateHold::record(double seconds, int targetFps) {
    if (!(seconds > 0) || seconds > 0.25 || targetFps <= 0) return false;
    // A running average: one slow frame is not a slow device.
    averageGap_ = averageGap_ > 0 ? averageGap_ * 0.9 + seconds * 0.1 : seconds;
    sinceChange_ += seconds;
    const double fps = 1.0 / averageGap_;
    double next = scale_;
    if (fps < kSlow * targetFps && sinceChange_ >= kSecondsBeforeLower) {
        next = std::max(kLowest, scale_ * kStep);
        // Waits run 4, 8, 16 and so on up to 64 seconds; at the lowest scale nothing is added.
        if (next != scale_) secondsBeforeRaise_ = std::min(kMostSecondsBeforeRaise, secondsBeforeRaise_ * 2);
    } else if (fps >= kFast * targetFps && sinceChange_ >= secondsBeforeRaise_) {
        next = std::min(1.0, scale_ / kStep);
    }
    if (next == scale_) return false;
    scale_ = next;
    sinceChange_ = 0;
    // Zero makes the next gap seed a fresh average at the new scale.
    averageGap_ = 0;
    return true;
}

void FrameRateHold::reset() { *this = FrameRateHold(); }

}  // namespace engine::gfx
