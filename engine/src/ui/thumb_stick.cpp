#include "engine/ui/thumb_stick.h"

#include <cmath>

#include "engine/input.h"
#include "engine/object.h"
#include "engine/runtime.h"

namespace engine {

ENGINE_REGISTER(ThumbStick, Behaviour) {
    c.field("radius", &ThumbStick::radius);
    c.field("deadZone", &ThumbStick::deadZone);
    c.field("interactable", &ThumbStick::interactable);
    c.field("showOn", &ThumbStick::showOn);
    c.field("base", &ThumbStick::base);
    c.field("knob", &ThumbStick::knob);
}

void FieldCodec<StickVisibility>::read(const FieldSource& v, StickVisibility& out, LoadContext&) {
    out = static_cast<StickVisibility>(detail::readChoice(v, {"touch", "always"}));
}

namespace {

float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Vec2 withinCircle(Vec2 v) {
    float len = length(v);
    if (!std::isfinite(len)) return {};
    return len > 1 ? v * (1 / len) : v;
}

// A dead zone outside [0, 1) would divide by nothing or flip the stick.
float usableDeadZone(float dz) { return dz > 0 && dz < 0.95f ? dz : (dz >= 0.95f ? 0.95f : 0); }

}  // namespace

Vec2 ThumbStick::value() const {
    if (!held_ || !object().activeInHierarchy()) return {};
    if (scriptHeld_) return scripted_;
    float dz = usableDeadZone(deadZone);
    float len = length(knob_);
    if (len <= dz) return {};
    // Rescaled past the dead zone: the strength starts at 0 at its edge
    // instead of jumping to the dead zone's size.
    return knob_ * (((len - dz) / (1 - dz)) / len);
}

bool ThumbStick::shown() const {
    if (!object().activeInHierarchy()) return false;
    return showOn == StickVisibility::Always || held_ || Runtime::current().input().touchSeen();
}

bool ThumbStick::canReceive() const { return interactable && shown(); }

void ThumbStick::pointerDown(int pointer, Vec2 p, const UiPlacement& at) {
    if (!canReceive() || held_) return;
    held_ = true;
    scriptHeld_ = false;
    pointer_ = pointer;
    pointerMove(pointer, p, at);
}

void ThumbStick::pointerMove(int pointer, Vec2 p, const UiPlacement& at) {
    if (!held_ || pointer != pointer_) return;
    Vec2 centre = at.rect.center();
    float rx = radius * at.scale.x, ry = radius * at.scale.y;
    if (!(rx > 0) || !(ry > 0)) return setKnob({});
    // Screen y runs down; the stick's y runs up, as "forward" does.
    setKnob(withinCircle({(p.x - centre.x) / rx, (centre.y - p.y) / ry}));
}

void ThumbStick::pointerUp(int pointer) {
    if (held_ && pointer == pointer_) release();
}

void ThumbStick::holdAt(Vec2 v) {
    float given = length(v);
    if (!std::isfinite(given)) v = {};
    // Past the rim by more than rounding: held at the rim. A value read off a
    // stick held at its rim may lie a hair past it, and is kept as it is.
    else if (given > 1 + 1e-6f) v = v * (1 / given);
    float len = length(v);
    if (len == 0) return release();
    held_ = true;
    pointer_ = kNoPointer;
    // The knob goes where a finger would put it to read v through the dead zone.
    float dz = usableDeadZone(deadZone);
    setKnob(v * ((dz + len * (1 - dz)) / len));
    scripted_ = v;
    scriptHeld_ = true;
}

void ThumbStick::release() {
    held_ = false;
    scriptHeld_ = false;
    pointer_ = kNoPointer;
    setKnob({});
}

void ThumbStick::setKnob(Vec2 raw) {
    knob_ = raw;
    if (Object* k = knob.get())
        if (auto* layout = k->get<RectLayout>()) layout->offset = {raw.x * radius, -raw.y * radius};
}

void ThumbStick::showVisuals() {
    bool show = shown();
    for (Object* o : {base.get(), knob.get()})
        if (o && o != &object() && o->activeSelf() != show) o->setActive(show);
}

void ThumbStick::onStart() { showVisuals(); }
void ThumbStick::onFrame() { showVisuals(); }

void ThumbStick::onDisable() {
    // A stick taken off screen mid-drag must not keep steering when it returns.
    release();
}

}  // namespace engine
