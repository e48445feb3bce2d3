/*
 * Moves a set of coins along a bowed path by working out each position from the time since the
 * behaviour was enabled. Enabling resets the clock and shows the coins; each frame then adds the
 * frame time and places them again. Coins that arrive are switched off, and the first arrival sets
 * off the pulse once per enabling. Both ends are measured anew at every placement, so a layout
 * change in mid-flight is followed.
 */
#include "Scripts/CoinFlight.h"

#include <algorithm>
#include <cmath>

#include "Scripts/Popup.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/ui/pointer_router.h"

ENGINE_REGISTER(CoinFlight, engine::Behaviour) {
    c.field("from", &CoinFlight::from);
    c.field("target", &CoinFlight::target);
    c.field("coins", &CoinFlight::coins);
    c.field("amount", &CoinFlight::amount);
    c.field("amountFrom", &CoinFlight::amountFrom);
    c.field("landPulse", &CoinFlight::landPulse);
    c.field("seconds", &CoinFlight::seconds);
    c.field("stagger", &CoinFlight::stagger);
    c.field("arc", &CoinFlight::arc);
}

engine::Vec2 coinFlightPoint(engine::Vec2 a, engine::Vec2 b, float t, float lift) {
    t = std::clamp(t, 0.0f, 1.0f);
    // Slow out of the prize, fast into the counter: it reads as being pulled in.
    const float e = t * t;
    const float bow = std::sin(t * 3.14159265f) * lift;
    return {a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e - bow};
}

void CoinFlight::onEnable() {
    age_ = 0;
    landed_ = false;
    if (amount && amountFrom) amount->text = "+" + amountFrom->text;
    for (auto& c : coins)
        if (c) c->setActive(true);
    place();
}

void CoinFlight::onFrame() {
    age_ += engine::time::delta();
    place();
}

void CoinFlight::place() {
    auto* own = object().get<engine::RectLayout>();
    if (!own || !target) return;
    const engine::Vec2 screen = engine::Runtime::current().system<engine::PointerRouter>().screenSize();
    const engine::UiPlacement here = own->screenPlacement(screen);
    const engine::Vec2 a = from ? from->screenRect(screen).center() : here.rect.center();
    const engine::Vec2 b = target->screenRect(screen).center();
    // The staggered starts are taken out of the total time: five coins at the defaults fly 0.75 -
    // 0.25 = 0.5 seconds each, and the last lands at 0.7. The floor keeps the divisor below
    // positive when many coins use up the time.
    const float flight = std::max(0.05f, seconds - stagger * static_cast<float>(coins.size()));
    for (std::size_t i = 0; i < coins.size(); ++i) {
        engine::Object* coin = coins[i].get();
        if (!coin) continue;
        auto* layout = coin->get<engine::RectLayout>();
        if (!layout) continue;
        const float t = (age_ - stagger * static_cast<float>(i)) / flight;
        if (t >= 1) {
            coin->setActive(false);
            if (!landed_) {
                landed_ = true;
                if (landPulse)
                    if (auto* p = landPulse->get<Popup>()) p->Show();
            }
            continue;
        }
        // Each coin leaves on its own side of the line, so they fan out and gather again.
        const float side = (static_cast<float>(i % 3) - 1) * 0.6f + 1;
        // The side factor cycles through 0.4, 1 and 1.6, so at scale 1 the default arc lifts by
        // 56, 140 and 224 pixels.
        const engine::Vec2 p = coinFlightPoint(a, b, std::max(t, 0.0f), arc * here.scale.y * side);
        layout->anchorMin = layout->anchorMax = {0, 0};
        layout->offset = {(p.x - here.rect.x) / here.scale.x, (p.y - here.rect.y) / here.scale.y};
        // A coin whose turn has not come waits at the start, active but with scale 0.
        const float s = t < 0 ? 0.0f : 1.0f;
        coin->setLocalScale({s, s, 1});
    }
}
