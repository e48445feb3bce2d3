// Reduced motion: the player's wish (or the device's setting) for a calmer
// screen. While it holds, whatever moves only to catch the eye keeps still:
// the security camera's grain stops crawling, blinking lights stay lit,
// endless pulses and bobs stand still, and one-shot tweens (pop-ins, a baby's
// jump) take a fraction of their time. Rules of the game never read it: what
// a tween or a blink is for still happens, only more quietly.
//
// Two voices decide it: the device's setting (a browser's
// prefers-reduced-motion, off on the desktop) and the player's own choice,
// which wins once made. It lives on the runtime, so it holds across scenes.
//
// Whatever flashes is held to at most kMaxFlashesPerSecond in any case.
#pragma once

#include <cstdint>

#include "engine/runtime.h"

namespace engine {

class MotionComfort final : public System {
public:
    explicit MotionComfort(Runtime&) {}

    enum class Choice : std::uint8_t { FollowDevice, Reduced, Full };

    // The player's choice; FollowDevice until one is made.
    Choice choice() const { return choice_; }
    void setChoice(Choice choice) { choice_ = choice; }
    // What the device says (the page's media query); false where it says nothing.
    bool deviceReduced() const { return deviceReduced_; }
    void setDeviceReduced(bool reduced) { deviceReduced_ = reduced; }

    bool reduced() const { return choice_ == Choice::FollowDevice ? deviceReduced_ : choice_ == Choice::Reduced; }

    // What a one-shot tween's seconds are multiplied by: 1, or kReducedTweenScale.
    float tweenScale() const { return reduced() ? kReducedTweenScale : 1.0f; }

    static constexpr float kReducedTweenScale = 0.3f;
    static constexpr float kMaxFlashesPerSecond = 3.0f;

private:
    Choice choice_ = Choice::FollowDevice;
    bool deviceReduced_ = false;
};

// The current runtime's answer; false without a runtime.
inline bool reducedMotion() {
    Runtime* rt = Runtime::tryCurrent();
    return rt && rt->system<MotionComfort>().reduced();
}

}  // namespace engine
