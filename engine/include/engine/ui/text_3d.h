// A text label placed in the world: drawn at its object's position, facing
// along the object's forward axis, like any other object in the scene (speed
// and time readouts above a racer).
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class Text3D : public Component {
    ENGINE_COMPONENT(Text3D)
public:
    Text3D() = default;

    std::string text;
    Color color{};
    float size = 1;  // height of a line in world units, before the object's scale
    // An outline around the letters, so a label reads over any part of the
    // scene; its width is a share of the line's height (0.06 is bold).
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;
};

}  // namespace engine
