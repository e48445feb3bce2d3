// A text label on screen. Over the 3D scene a label may need more than its
// colour to be read: an outline or a drop shadow around its letters, or a
// plate, a rounded backing sized to the text. Lengths are in layout units.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

enum class TextAlign {
    Center,
    Left,   // lines start at the rectangle's left edge
    Right,  // lines end at its right edge (a counter beside its icon)
};

// Written in scene files as "center", "left" or "right".
template <>
struct FieldCodec<TextAlign> {
    static void read(const FieldSource& v, TextAlign& out, LoadContext& ctx);
};

class Text : public Component {
    ENGINE_COMPONENT(Text)
public:
    Text() = default;

    std::string text;
    Color color{};
    float fontSize = 32;
    TextAlign align = TextAlign::Center;  // across; lines are always centred top to bottom
    // A caption: a short note beside what it names (a counter's unit, a tile's
    // small print), allowed a smaller size than body text by the layout report.
    bool caption = false;

    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;
    Color shadowColor{0, 0, 0, 0};
    Vec2 shadowOffset{0, 3};
    // A plate behind the text, as large as the text plus platePadding on each
    // side (not the label's whole rectangle), corners rounded by plateRadius.
    Color plate{0, 0, 0, 0};
    Vec2 platePadding{18, 8};
    float plateRadius = 14;
};

}  // namespace engine
