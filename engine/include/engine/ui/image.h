// Images: a tinted panel (its look: corners, outline, gradient, shadow), or an
// icon drawn in its colour, and the fill image that bars and meters use (a
// loading bar, a stamina bar, an unlock meter).
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/icon.h"
#include "engine/ui/panel_look.h"
#include "engine/ui/ui_root.h"

namespace engine {

class Image : public Component, public PanelLook {
    ENGINE_COMPONENT(Image)
public:
    Image() = default;

    Color color{};
    std::string sprite;  // not drawn yet: the image shows its panel
    // With an icon the image draws that shape in `color`, centred in its
    // rectangle, instead of a panel (the coin keeps its golds, tinted by it).
    Icon icon = Icon::None;
};

// A number that stays within 0..1 whoever writes it, scene files included.
class Fraction {
public:
    float get() const { return value_; }
    // Out of range values are clamped. NaN is refused: the value stays and an
    // error line names the writer, since a bar that silently empties hides the bug.
    void set(float value, const char* what);

private:
    float value_ = 0;
};

template <>
struct FieldCodec<Fraction> {
    static void read(const FieldSource& v, Fraction& out, LoadContext& ctx);
};

enum class FillDirection {
    Horizontal,  // from the left edge (reversed: from the right)
    Vertical,    // from the bottom edge (reversed: from the top)
    Radial,      // clockwise from the top (reversed: anticlockwise)
};

// Written in scene files as "horizontal", "vertical" or "radial".
template <>
struct FieldCodec<FillDirection> {
    static void read(const FieldSource& v, FillDirection& out, LoadContext& ctx);
};

class FillImage : public Image {
    ENGINE_COMPONENT(FillImage)
public:
    FillImage() = default;

    FillDirection fillDirection = FillDirection::Horizontal;
    bool fillReversed = false;

    // The part shown, 0 (empty) to 1 (full). Writes outside that range are
    // clamped, so a bar that is topped up past full reads back exactly 1.
    float fill() const { return fill_.get(); }
    void setFill(float amount) { fill_.set(amount, "FillImage.setFill"); }

private:
    Fraction fill_;
};

}  // namespace engine
