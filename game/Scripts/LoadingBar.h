// The loading-bar routine both screen managers run before a scene switch, and
// the per-frame clock it shares with the splash bar.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui/image.h"

// Game time seen by a routine that steps once a frame, waiting for the end of
// each frame. Such a routine takes its first step when it is started and, when
// it was started inside a frame, takes another at the end of that same frame;
// counting the frame time at both would run the bar a frame early. Each frame
// counts once, and the frame the routine started in not at all, so the sum of
// tick() is exactly the game time since the start.
class RoutineClock {
public:
    RoutineClock();
    // This frame's frame time the first time it is asked in a frame, 0 after.
    float tick();

private:
    std::uint64_t lastFrame_;
};

struct LoadingBar {
    // The menu asks for the MREC before it shows its panel; the gameplay scene
    // shows its panel first.
    enum class Order { MrecFirst, PanelFirst };

    engine::Ref<engine::Object> panel;       // the manager's loading panel
    engine::Ref<engine::FillImage> bar;      // configured empty in the scene
    std::string scene;                       // what to load once the bar is nearly full
    std::function<void()> showMrec;          // the manager's Show_MREC_Ad
    std::function<void()> hideMrec;          // the manager's Hide_MREC_Ad
    Order order = Order::PanelFirst;

    static constexpr float kFillSeconds = 3.0f;
    static constexpr float kLoadAt = 0.98f;
};

// Shows the panel and the MREC at once, fills the bar over 3 s of game time and,
// in the frame the bar reaches 0.98, requests the scene and hides the MREC. The
// request is made once: the switch follows at the next frame and ends the
// routine with its manager. A bar that is already full ends the routine at once
// and loads nothing. Start it on the manager that owns the panel:
// startRoutine(RunLoadingBar({...})).
engine::Routine RunLoadingBar(LoadingBar job);
