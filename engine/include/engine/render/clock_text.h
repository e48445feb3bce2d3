// A running date and time in the Text of its object, as a camera burns a
// timestamp into its picture: the clock starts from the device's time when it
// is first enabled and runs on real time, so it ticks on at time scale 0. The
// text is rewritten once a second, when the shown second changes.
//
// `format` is strftime's (the default shows 2024-05-17  21:04:09); `utc` shows
// universal time instead of the device's local time.
#pragma once

#include <ctime>
#include <string>

#include "engine/component.h"

namespace engine {

class ClockText : public Behaviour {
    ENGINE_COMPONENT(ClockText)
public:
    ClockText() = default;

    std::string format = "%Y-%m-%d  %H:%M:%S";
    bool utc = false;

    // The clock shows this moment now and runs on from it (tests, replays).
    void startAt(std::time_t moment);
    // The text for a moment: empty when the format makes none or too long a one.
    std::string textFor(std::time_t moment) const;

    void onEnable() override;
    void onFrame() override;

private:
    void refresh();
    bool started_ = false;
    std::time_t start_ = 0;
    double since_ = 0;   // the runtime's real time at start_
    long long shown_ = -1;  // whole seconds past start_ on display
    bool warned_ = false;
};

}  // namespace engine
