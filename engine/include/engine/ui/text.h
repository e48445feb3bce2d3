// A text label on screen.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class Text : public Component {
    ENGINE_COMPONENT(Text)
public:
    Text() = default;

    std::string text;
    Color color{};
    float fontSize = 32;
};

}  // namespace engine
