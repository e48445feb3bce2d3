/*
 * Turns pointer presses into press, release and click events, and works out the colours to draw
 * for the current state. held_ links the two: pointerDown() sets it, either release clears it, and
 * the tints read it.
 */
#include "engine/ui/button.h"

#include "engine/object.h"

namespace engine {

ENGINE_REGISTER(Button, Component) {
    c.field("interactable", &Button::interactable);
    c.field("color", &Button::color);
    c.field("pressedTint", &Button::pressedTint);
    c.field("disabledTint", &Button::disabledTint);
    c.field("sprite", &Button::sprite);
    c.field("onPress", &Button::onPress);
    c.field("onRelease", &Button::onRelease);
    c.field("onClick", &Button::onClick);
    c.field("selected", &Button::selected);
    c.field("selectedColor", &Button::selectedColor);
    c.field("selectedMark", &Button::selectedMark);
    describePanelLook(c);
    c.op("SetSelected", &Button::setSelected);
}

bool Button::canReceive() const { return interactable && object().activeInHierarchy(); }

Color Button::displayColor() const {
    auto tinted = [this](Color t) { return Color{color.r * t.r, color.g * t.g, color.b * t.b, color.a * t.a}; };
    // Disabled wins over held, since a button can be switched off while a finger is on it.
    if (!interactable) return tinted(disabledTint);
    if (held_) return tinted(pressedTint);
    return color;
}

Color Button::displayBottomColor() const {
    if (!bottomColor) return bottomFor(displayColor());
    Color base = *bottomColor;
    auto tinted = [&base](Color t) { return Color{base.r * t.r, base.g * t.g, base.b * t.b, base.a * t.a}; };
    if (!interactable) return tinted(disabledTint);
    if (held_) return tinted(pressedTint);
    return base;
}

void Button::pointerDown() {
    if (!canReceive()) return;
    held_ = true;
    onPress.invoke();
}

void Button::pointerUp() {
    if (!held_) return;
    // Cleared before the handlers run, so a handler that releases again finds nothing held.
    // Whether the button can receive is asked after onRelease, which may have disabled it: then
    // there is no click.
    held_ = false;
    onRelease.invoke();
    // The pointer is still over the button: a release ends a click.
    if (canReceive()) onClick.invoke();
}

void Button::pointerUpOutside() {
    if (!held_) return;
    held_ = false;
    // A held button always hears its release, wherever the pointer went: a run
    // button that missed it would stay pressed.
    onRelease.invoke();
}

void Button::click() {
    if (!canReceive()) return;
    pointerDown();
    pointerUp();
}

}  // namespace engine
