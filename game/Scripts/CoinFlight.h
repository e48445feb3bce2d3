// Coins flying from the prize into the coin counter while the session moves on
// to the next level: the counter then shows the new total as they land. The
// flight is drawn from the widgets' own rectangles, so it finds the counter
// wherever the layout put it on this screen.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/text.h"

class CoinFlight : public engine::Behaviour {
    ENGINE_COMPONENT(CoinFlight)
public:
    CoinFlight() = default;

    engine::Ref<engine::RectLayout> from;    // where the coins start (the prize); the screen's centre when empty
    engine::Ref<engine::RectLayout> target;  // the coin counter
    std::vector<engine::Ref<engine::Object>> coins;  // children with layouts, moved along the flight
    engine::Ref<engine::Text> amount;        // "+N", N read from amountFrom
    engine::Ref<engine::Text> amountFrom;
    engine::Ref<engine::Object> landPulse;   // popped as the first coin lands (a Popup)
    float seconds = 0.75f;
    float stagger = 0.05f;  // between one coin's start and the next
    float arc = 140;        // pixels of lift at the middle of the flight, before the screen's scale

    void onEnable() override;
    void onFrame() override;

private:
    void place();

    float age_ = 0;
    bool landed_ = false;
};

// Where a coin is at progress t (0..1) of a flight from a to b that bows up by lift.
engine::Vec2 coinFlightPoint(engine::Vec2 a, engine::Vec2 b, float t, float lift);
