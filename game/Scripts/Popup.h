// A widget that pops in when it is shown: it grows from small to a little past
// its size and settles, may drift upwards as it stays (a "-1 turn" that floats
// off), and may hide itself after a while. Game time, so a pause holds it.
// With reduced motion the pop takes a fraction of popSeconds and it does not drift.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

class Popup : public engine::Behaviour {
    ENGINE_COMPONENT(Popup)
public:
    Popup() = default;

    float seconds = 0;     // hides itself this long after showing; 0 stays until hidden
    float popSeconds = 0.25f;
    float startScale = 0.3f;
    float overshoot = 1.12f;
    float rise = 0;        // it drifts up this far over `seconds`: reference units on screen, world units in the world

    // Shows the object afresh: a popup already up starts over.
    void Show();

    void onEnable() override;
    void onFrame() override;
    void onDisable() override;

private:
    void pose();

    float age_ = 0;
    engine::Vec2 baseOffset_{};
    engine::Vec3 basePosition_{};
    bool haveBase_ = false;
};
