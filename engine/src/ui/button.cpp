#include "engine/ui/button.h"

#include "engine/object.h"

namespace engine {

ENGINE_REGISTER(Button, Component) {
    c.field("interactable", &Button::interactable);
    c.field("color", &Button::color);
    c.field("onPress", &Button::onPress);
    c.field("onRelease", &Button::onRelease);
    c.field("onClick", &Button::onClick);
}

bool Button::canReceive() const { return interactable && object().activeInHierarchy(); }

void Button::pointerDown() {
    if (!canReceive()) return;
    held_ = true;
    onPress.invoke();
}

void Button::pointerUp() {
    if (!held_) return;
    held_ = false;
    onRelease.invoke();
    // The pointer is still over the button: a release ends a click.
    if (canReceive()) onClick.invoke();
}

void Button::click() {
    if (!canReceive()) return;
    pointerDown();
    pointerUp();
}

}  // namespace engine
