/*
 * Holds a number within a range and turns pointer positions, fractions and script calls into it.
 * value_ keeps the stored number and value() clamps it on each read, so a loaded number outside
 * the range still reads as one inside it. Writes from code pass through accept(), which refuses
 * NaN. dragTo() and setNormalizedValue() both end in setValue(), which invokes onValueChanged,
 * while setValueQuietly() stores without the event.
 */
#include "engine/ui/slider.h"

#include <cmath>

#include "engine/log.h"
#include "engine/object.h"

namespace engine {

ENGINE_REGISTER(Slider, Component) {
    c.field("minValue", &Slider::minValue);
    c.field("maxValue", &Slider::maxValue);
    c.field("value", &Slider::value_);
    c.field("interactable", &Slider::interactable);
    c.field("axis", &Slider::axis);
    c.field("reversed", &Slider::reversed);
    c.field("onValueChanged", &Slider::onValueChanged);
    c.field("trackColor", &Slider::trackColor);
    c.field("fillColor", &Slider::fillColor);
    c.field("handleColor", &Slider::handleColor);
    c.field("valueLabel", &Slider::valueLabel);
    c.field("valueColor", &Slider::valueColor);
    c.op("SetValue", &Slider::setValue);
}

void FieldCodec<SliderAxis>::read(const FieldSource& v, SliderAxis& out, LoadContext&) {
    // The word's position in the list becomes the enum value, so the list must keep the order of
    // SliderAxis.
    out = static_cast<SliderAxis>(detail::readChoice(v, {"horizontal", "vertical"}));
}

void FieldCodec<SliderLabel>::read(const FieldSource& v, SliderLabel& out, LoadContext&) {
    out = static_cast<SliderLabel>(detail::readChoice(v, {"none", "percent", "number"}));
}

std::string Slider::valueText() const {
    // A range out to infinity has no place to show.
    if (!std::isfinite(normalizedValue()) || !std::isfinite(value())) return {};
    switch (valueLabel) {
    case SliderLabel::None: return {};
    // lround goes to the nearest whole number, so 0.256 shows as 26%.
    case SliderLabel::Percent: return std::to_string(static_cast<int>(std::lround(normalizedValue() * 100))) + "%";
    case SliderLabel::Number: return std::to_string(static_cast<long>(std::lround(value())));
    }
    return {};
}

float Slider::value() const {
    // Scene files may give the value before the range; clamping on read keeps
    // the field order free.
    float v = value_;
    return v < low() ? low() : (v > high() ? high() : v);
}

float Slider::normalizedValue() const {
    float span = high() - low();
    // An empty range gives 0 instead of a division by zero. A value of 15 in a range of 10 to 30
    // gives 0.25.
    return span > 0 ? (value() - low()) / span : 0;
}

bool Slider::accept(float v, float& clamped) const {
    if (std::isnan(v)) {
        log::error("Slider on " + object().path() + ": refused a value that is not a number");
        return false;
    }
    clamped = v < low() ? low() : (v > high() ? high() : v);
    return true;
}

void Slider::setValue(float v) {
    float clamped;
    if (!accept(v, clamped)) return;
    // Compared with the clamped value(), not with value_: with a range of 0 to 100 and a loaded
    // 150, setValue(100) stores 100 but raises no event.
    if (clamped == value()) {
        value_ = clamped;
        return;
    }
    value_ = clamped;
    onValueChanged.invoke(clamped);
}

void Slider::setValueQuietly(float v) {
    float clamped;
    if (accept(v, clamped)) value_ = clamped;
}

void Slider::setNormalizedValue(float t) {
    // NaN fails both comparisons below and would slip through the clamp, so setValue() gets it at
    // once, to log and refuse it.
    if (std::isnan(t)) return setValue(t);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    setValue(low() + (high() - low()) * t);
}

bool Slider::canReceive() const { return interactable && object().activeInHierarchy(); }

float Slider::valueAt(Vec2 p, const PixelRect& rect) const {
    float t;
    if (axis == SliderAxis::Horizontal) {
        // Written as a negation so that a NaN width is caught along with zero and negative ones.
        if (!(rect.width > 0)) return value();
        t = (p.x - rect.x) / rect.width;
    } else {
        if (!(rect.height > 0)) return value();
        // Screen y runs down; a vertical slider grows upwards.
        t = 1 - (p.y - rect.y) / rect.height;
    }
    // With a rect at x 100, width 200 and a range of 0 to 10, a pointer at x 150 gives t 0.25 and
    // so 2.5, or 7.5 when reversed.
    if (reversed) t = 1 - t;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return low() + (high() - low()) * t;
}

void Slider::dragTo(Vec2 p, const PixelRect& rect) {
    if (!canReceive()) return;
    setValue(valueAt(p, rect));
}

}  // namespace engine
