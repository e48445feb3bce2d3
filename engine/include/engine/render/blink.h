// Shows and hides the children of its object in turn, the way a recording
// light blinks: shown for onSeconds, hidden for offSeconds, starting shown each
// time the blink is enabled. It runs on real time, so a paused game (time
// scale 0) still blinks; set scaledTime to follow game time instead.
//
// The children rather than the object itself, since a hidden object runs no
// behaviour and could never show itself again. A period that is not positive
// keeps the children shown. Blinks faster than MotionComfort's flashes a second
// are slowed to it, and with reduced motion the children stay shown.
#pragma once

#include "engine/component.h"

namespace engine {

class Blink : public Behaviour {
    ENGINE_COMPONENT(Blink)
public:
    Blink() = default;

    float onSeconds = 0.6f;
    float offSeconds = 0.4f;
    bool scaledTime = false;

    // Whether the children are shown at this many seconds after the blink began.
    bool shownAt(double seconds) const;

    void onEnable() override;
    void onFrame() override;

private:
    void show(bool shown);
    double elapsed_ = 0;
    bool shown_ = true;
};

}  // namespace engine
