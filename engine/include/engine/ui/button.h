// A button: pointer press, release and click, each a scene event. A click is a
// press and a release on the same button; a button that is not interactable, or
// whose object is inactive, ignores the pointer.
#pragma once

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
    SceneEvent onPress;
    SceneEvent onRelease;
    SceneEvent onClick;

    bool canReceive() const;
    bool held() const { return held_; }

    // Pointer routing (and the driver) call these.
    void pointerDown();
    void pointerUp();
    void click();

private:
    bool held_ = false;
};

}  // namespace engine
