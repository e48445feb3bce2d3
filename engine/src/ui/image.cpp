/*
 * Describes the image components to the scene loader and reads their special field types. Names
 * from a scene become enum values, and fill amounts pass through Fraction::set(), which keeps them
 * between 0 and 1.
 */
#include "engine/ui/image.h"

#include <cmath>
#include <string>

#include "engine/log.h"

namespace engine {

ENGINE_REGISTER(Image, Component) {
    c.field("color", &Image::color);
    c.field("sprite", &Image::sprite);
    c.field("icon", &Image::icon);
    describePanelLook(c);
}

ENGINE_REGISTER(FillImage, Image) {
    c.field("fill", &FillImage::fill_);
    c.field("fillDirection", &FillImage::fillDirection);
    c.field("fillReversed", &FillImage::fillReversed);
    c.op("SetFill", &FillImage::setFill);
}

void Fraction::set(float value, const char* what) {
    // NaN fails both comparisons below and would be stored as it is, so it is turned away first
    // and the old value stays. Infinities are clamped: 1.5 and +infinity both become 1.
    if (std::isnan(value)) {
        log::error(std::string(what) + ": not a number; the fill stays at " + std::to_string(value_));
        return;
    }
    value_ = value < 0 ? 0 : (value > 1 ? 1 : value);
}

void FieldCodec<Fraction>::read(const FieldSource& v, Fraction& out, LoadContext&) {
    out.set(detail::readNumber(v), "scene field");
}

void FieldCodec<Icon>::read(const FieldSource& v, Icon& out, LoadContext&) {
    // The list of names is spelled out only for an error: a menu reads hundreds of icons.
    auto allowed = [] {
        std::string list;
        for (std::string_view n : kIconNames) list += (list.empty() ? "\"" : ", \"") + std::string(n) + "\"";
        return list;
    };
    if (v.kind() != FieldSource::Kind::String) detail::wrongKind(v, ("one of " + allowed()).c_str());
    const std::string text = v.asString();
    for (std::size_t i = 0; i < kIconNames.size(); ++i)
        if (text == kIconNames[i]) {
            // The position in kIconNames is the enum value, so the two must keep the same order.
            out = static_cast<Icon>(i);
            return;
        }
    throw FieldError("expected one of " + allowed() + ", found \"" + text + "\"");
}

void FieldCodec<PanelPattern>::read(const FieldSource& v, PanelPattern& out, LoadContext&) {
    // The choice is cast straight to the enum, so these names must stay in the order of its
    // values.
    out = static_cast<PanelPattern>(detail::readChoice(v, {"none", "dots", "stars", "confetti"}));
}

void FieldCodec<FillDirection>::read(const FieldSource& v, FillDirection& out, LoadContext&) {
    out = static_cast<FillDirection>(detail::readChoice(v, {"horizontal", "vertical", "radial"}));
}

}  // namespace engine
