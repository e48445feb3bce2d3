// How a widget's panel is drawn beyond its flat colour: rounded corners, an
// outline, a vertical gradient, a soft drop shadow and a pattern of small
// shapes over its face (a menu's background). Images and buttons carry
// one; every length is in layout units, so a look keeps its proportions at any
// screen size. The defaults draw the plain rectangle the widget always had.
#pragma once

#include <optional>

#include "engine/class_info.h"
#include "engine/math.h"

namespace engine {

enum class PanelPattern {
    None,
    Dots,      // polka dots on a staggered grid
    Stars,
    Confetti,  // little strips at random turns, in a party's colours
};

// Written in scene files as "none", "dots", "stars" or "confetti".
template <>
struct FieldCodec<PanelPattern> {
    static void read(const FieldSource& v, PanelPattern& out, LoadContext& ctx);
};

struct PanelLook {
    float cornerRadius = 0;  // clamped to half the shorter side: a pill at most
    // Without a colour of its own the outline is a darker shade of the panel's
    // colour, so it follows a colour that a placement or the game changes.
    std::optional<Color> outlineColor;
    float outlineWidth = 0;  // drawn inside the rectangle, so the widget keeps its size
    // A vertical gradient from the panel's colour at the top: to bottomColor,
    // or, without one, to the colour darkened by bottomShade (0.2: a fifth
    // darker; negative lightens), which again follows the colour.
    std::optional<Color> bottomColor;
    float bottomShade = 0;
    Color shadowColor{0, 0, 0, 0};
    Vec2 shadowOffset{0, 5};
    float shadowBlur = 12;
    // Shapes patternSize across, patternSpacing apart, wholly inside the panel.
    // Confetti takes its own colours and patternColor's alpha.
    PanelPattern pattern = PanelPattern::None;
    Color patternColor{1, 1, 1, 0.3f};
    float patternSize = 18;
    float patternSpacing = 90;

    // True when the panel needs more than one flat rectangle.
    bool styled() const {
        return cornerRadius > 0 || outlineWidth > 0 || bottomColor || bottomShade != 0 || shadowColor.a > 0 ||
               pattern != PanelPattern::None;
    }
    // The bottom of the gradient for a panel whose top is `top`.
    Color bottomFor(Color top) const {
        if (bottomColor) return *bottomColor;
        return shaded(top, bottomShade);
    }
    Color outlineFor(Color face) const { return outlineColor ? *outlineColor : shaded(face, 0.35f); }

    // Darker by `amount` (0 to 1), or lighter towards white when negative.
    static Color shaded(Color c, float amount) {
        if (amount >= 0) {
            float k = amount > 1 ? 0 : 1 - amount;
            return {c.r * k, c.g * k, c.b * k, c.a};
        }
        float t = amount < -1 ? 1 : -amount;
        return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
    }
};

// A colour that may be left out of a scene file; written like any colour.
template <>
struct FieldCodec<std::optional<Color>> {
    static void read(const FieldSource& v, std::optional<Color>& out, LoadContext& ctx) {
        Color c;
        FieldCodec<Color>::read(v, c, ctx);
        out = c;
    }
};

// Registers the look's fields on a component that derives from PanelLook.
template <class T>
void describePanelLook(ClassBuilder<T>& c) {
    c.template field<float>("cornerRadius", static_cast<float T::*>(&PanelLook::cornerRadius));
    c.template field<std::optional<Color>>("outlineColor",
                                           static_cast<std::optional<Color> T::*>(&PanelLook::outlineColor));
    c.template field<float>("outlineWidth", static_cast<float T::*>(&PanelLook::outlineWidth));
    c.template field<std::optional<Color>>("bottomColor",
                                           static_cast<std::optional<Color> T::*>(&PanelLook::bottomColor));
    c.template field<float>("bottomShade", static_cast<float T::*>(&PanelLook::bottomShade));
    c.template field<Color>("shadowColor", static_cast<Color T::*>(&PanelLook::shadowColor));
    c.template field<Vec2>("shadowOffset", static_cast<Vec2 T::*>(&PanelLook::shadowOffset));
    c.template field<float>("shadowBlur", static_cast<float T::*>(&PanelLook::shadowBlur));
    c.template field<PanelPattern>("pattern", static_cast<PanelPattern T::*>(&PanelLook::pattern));
    c.template field<Color>("patternColor", static_cast<Color T::*>(&PanelLook::patternColor));
    c.template field<float>("patternSize", static_cast<float T::*>(&PanelLook::patternSize));
    c.template field<float>("patternSpacing", static_cast<float T::*>(&PanelLook::patternSpacing));
}

}  // namespace engine
