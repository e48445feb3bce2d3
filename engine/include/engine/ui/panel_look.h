// How a widget's panel is drawn beyond its flat colour: rounded corners, an
// outline, a vertical gradient and a soft drop shadow. Images and buttons carry
// one; every length is in layout units, so a look keeps its proportions at any
// screen size. The defaults draw the plain rectangle the widget always had.
#pragma once

#include <optional>

#include "engine/class_info.h"
#include "engine/math.h"

namespace engine {

struct PanelLook {
    float cornerRadius = 0;  // clamped to half the shorter side: a pill at most
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;  // drawn inside the rectangle, so the widget keeps its size
    // With a bottom colour the panel runs from its colour at the top to this one
    // at the bottom.
    std::optional<Color> bottomColor;
    Color shadowColor{0, 0, 0, 0};
    Vec2 shadowOffset{0, 5};
    float shadowBlur = 12;

    // True when the panel needs more than one flat rectangle.
    bool styled() const {
        return cornerRadius > 0 || (outlineWidth > 0 && outlineColor.a > 0) || bottomColor || shadowColor.a > 0;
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
    c.template field<Color>("outlineColor", static_cast<Color T::*>(&PanelLook::outlineColor));
    c.template field<float>("outlineWidth", static_cast<float T::*>(&PanelLook::outlineWidth));
    c.template field<std::optional<Color>>("bottomColor",
                                           static_cast<std::optional<Color> T::*>(&PanelLook::bottomColor));
    c.template field<Color>("shadowColor", static_cast<Color T::*>(&PanelLook::shadowColor));
    c.template field<Vec2>("shadowOffset", static_cast<Vec2 T::*>(&PanelLook::shadowOffset));
    c.template field<float>("shadowBlur", static_cast<float T::*>(&PanelLook::shadowBlur));
}

}  // namespace engine
