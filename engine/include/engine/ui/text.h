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
    // A caption: a short note beside what it names (a counter's unit, a tile's
    // small print), allowed a smaller size than body text by the layout report.
    bool caption = false;
};

}  // namespace engine
