// A button: pointer press, release and click, each a scene event. A click is a
// press and a release on the same button; a button that is not interactable, or
// whose object is inactive, ignores the pointer.
//
// The button's panel is drawn in displayColor(): its colour, darkened while it
// is held and greyed while it is not interactable, so a locked level button
// reads as locked whatever tint the game gave it. Its look (corners, outline,
// gradient, shadow) is a panel's; a held button with a shadow also sinks into
// it (one without shows a pressed-in rim), and a selected one (a chosen tab, the quality in use) wears a ring and a
// check mark, so the choice shows in shape and not in colour alone.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/scene_event.h"
#include "engine/ui/panel_look.h"

namespace engine {

class Button : public Component, public PanelLook {
    ENGINE_COMPONENT(Button)
public:
    Button() = default;

    bool interactable = true;
    Color color{};
    // Multiplied into color, channel by channel, while held / not interactable.
    Color pressedTint{0.78f, 0.78f, 0.78f, 1};
    Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};
    std::string sprite;  // not drawn yet: the button shows its panel
    bool selected = false;
    Color selectedColor{1.0f, 0.84f, 0.25f, 1};  // the ring and the mark's badge
    bool selectedMark = true;                    // the check mark in the top-right corner
    SceneEvent onPress;
    SceneEvent onRelease;
    SceneEvent onClick;

    void setSelected(bool on) { selected = on; }

    bool canReceive() const;
    bool held() const { return held_; }
    // The colour the renderer draws the button's image in.
    Color displayColor() const;
    // The same for the bottom of a gradient (the colour itself without one).
    Color displayBottomColor() const;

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
