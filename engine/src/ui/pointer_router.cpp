#include "engine/ui/pointer_router.h"

#include <algorithm>

#include "engine/object.h"
#include "engine/ui/safe_area.h"

namespace engine {

PointerHit PointerRouter::hitTest(Vec2 p) const {
    auto elements = layoutUi(runtime_, screen_);
    // An ad unit lies over the whole game: what is under it takes nothing.
    for (const PlacedAdUnit& ad : placeAdUnits(runtime_, screen_, elements))
        if (ad.rect.contains(p)) return {};
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (!it->layout || !it->placement.rect.contains(p)) continue;
        Object& o = *it->object;
        PointerHit hit{&o, nullptr, nullptr, nullptr, it->placement.rect, it->placement.scale};
        if (auto* b = o.get<Button>(); b && b->canReceive()) hit.button = b;
        if (auto* s = o.get<Slider>(); s && s->canReceive()) hit.slider = s;
        if (auto* s = o.get<ThumbStick>(); s && s->canReceive()) hit.stick = s;
        if (hit.button || hit.slider || hit.stick || it->layout->blocksPointer) return hit;
    }
    return {};
}

PointerRouter::Capture* PointerRouter::capture(int pointer) {
    for (auto& c : captures_)
        if (c.pointer == pointer) return &c;
    return nullptr;
}

void PointerRouter::drag(Slider& slider, Vec2 p) const {
    // Measured again at every move: the slider's layout may have changed since
    // the press (a panel sliding in, a resized window).
    if (auto* layout = slider.object().get<RectLayout>()) slider.dragTo(p, layout->screenRect(screen_));
}

void PointerRouter::steer(ThumbStick& stick, int pointer, Vec2 p) const {
    // Measured at every move, as a slider is.
    if (auto* layout = stick.object().get<RectLayout>()) stick.pointerMove(pointer, p, layout->screenPlacement(screen_));
}

void PointerRouter::routePointerDown(Vec2 p, int pointer) {
    runtime_.input().setPointer(p);
    if (isTouchPointer(pointer)) runtime_.input().noteTouch();
    // A second press without a release in between (a backend that lost the
    // release): the first one ends where the pointer is now, without a click.
    if (capture(pointer)) routePointerUp(p, pointer);

    PointerHit hit = hitTest(p);
    Capture c{pointer, {}, {}, {}};
    // A button already held by another finger stays with that finger.
    if (hit.button && !hit.button->held()) {
        c.button = Ref<Button>(hit.button);
        hit.button->pointerDown();
    }
    if (hit.slider) {
        c.slider = Ref<Slider>(hit.slider);
        // Through the handle: the press handlers above may have destroyed it.
        if (Slider* s = c.slider.get()) s->dragTo(p, hit.rect);
    }
    // A stick another finger holds stays with that finger.
    if (hit.stick && !hit.stick->held()) {
        c.stick = Ref<ThumbStick>(hit.stick);
        hit.stick->pointerDown(pointer, p, {hit.rect, hit.scale});
    }
    if (c.button || c.slider || c.stick) captures_.push_back(std::move(c));
}

void PointerRouter::routePointerMove(Vec2 p, int pointer) {
    runtime_.input().setPointer(p);
    Capture* c = capture(pointer);
    if (!c) return;
    if (Slider* s = c->slider.get()) drag(*s, p);
    if (ThumbStick* s = c->stick.get()) steer(*s, pointer, p);
}

void PointerRouter::routePointerUp(Vec2 p, int pointer) {
    runtime_.input().setPointer(p);
    Capture* found = capture(pointer);
    if (!found) return;
    // Out of the list before any handler runs: a handler may press again.
    Capture c = std::move(*found);
    captures_.erase(captures_.begin() + (found - captures_.data()));

    if (Slider* s = c.slider.get()) drag(*s, p);
    if (ThumbStick* s = c.stick.get()) s->pointerUp(pointer);
    if (Button* b = c.button.get()) {
        if (hitTest(p).button == b)
            b->pointerUp();
        else
            b->pointerUpOutside();
    }
}

ThumbStick* PointerRouter::heldStick(int pointer) const {
    for (const auto& c : captures_)
        if (c.pointer == pointer) return c.stick.get();
    return nullptr;
}

Button* PointerRouter::heldButton(int pointer) const {
    for (const auto& c : captures_)
        if (c.pointer == pointer) return c.button.get();
    return nullptr;
}

}  // namespace engine
