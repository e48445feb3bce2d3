// Keeping the frame rate on a device too slow for the quality level it runs:
// the 3D picture is drawn at a lower share of the screen's resolution, a step
// at a time, while the frame rate stays under the target, and given back a step
// at a time once it has held above it for a while. Each step down doubles the
// wait before the next step up, so a device on the edge settles instead of
// switching back and forth. The quality level itself is never changed here.
// Pure CPU work, no GL.
#pragma once

namespace engine::gfx {

class FrameRateHold {
public:
    static constexpr double kStep = 0.85;            // each step scales the resolution by this
    static constexpr double kLowest = 0.5;           // never below this share
    static constexpr double kSlow = 0.85;            // share of the target that counts as too slow
    static constexpr double kFast = 0.95;            // share of the target that counts as holding it
    static constexpr double kSecondsBeforeLower = 1.0;
    static constexpr double kFirstSecondsBeforeRaise = 4.0;
    static constexpr double kMostSecondsBeforeRaise = 64.0;

    // One played frame took this long at this target (frames a second); true
    // when the scale changed. Gaps over a quarter second (a load, a hidden
    // page) say nothing about the device and are left out.
    bool record(double seconds, int targetFps);
    // The share of the level's own resolution the picture is drawn at now.
    double scale() const { return scale_; }
    // Back to the level's own resolution (another level was chosen).
    void reset();

private:
    double scale_ = 1;
    double averageGap_ = 0, sinceChange_ = 0;
    double secondsBeforeRaise_ = kFirstSecondsBeforeRaise / 2;  // doubled by the first step down
};

}  // namespace engine::gfx
