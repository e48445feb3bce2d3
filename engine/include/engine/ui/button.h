// A button: pointer press, release and click, each a scene event. A click is a
// press and a release on the same button; a button that is not interactable, or
// whose object is inactive, ignores the pointer.
//
// The button's image is drawn in displayColor(): its colour, darkened while it
// is held and greyed while it is not interactable, so a locked level button
// reads as locked whatever tint the game gave it.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/scene_event.h"

namespace engine {

class Button : public Component {
    ENGINE_COMPONENT(Button)
public:
    Button() = default;

    bool interactable = true;
    Color color{};
    // Multiplied into color, channel by channel, while held / not interactable.
    Color pressedTint{0.78f, 0.78f, 0.78f, 1};
    Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};
    std::string sprite;  // empty: a plain rectangle
    SceneEvent onPress;
    SceneEvent onRelease;
    SceneEvent onClick;

    bool canReceive() const;
    bool held() const { return held_; }
    // The colour the renderer draws the button's image in.
    Color displayColor() const;

    // Pointer routing (and the driver) call these.
    void pointerDown();
    // The pointer comes up over the button: a release, then a click.
    void pointerUp();
    // The pointer comes up elsewhere: a release without a click.
    void pointerUpOutside();
    void click();

private:
    bool held_ = false;
};

}  // namespace engine
