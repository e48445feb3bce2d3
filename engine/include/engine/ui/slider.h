// A slider: a value between a minimum and a maximum that the pointer drags
// along the slider's rectangle (the menu's volume slider). The value is kept
// within the range on every write; a write that changes it fires onValueChanged.
// It is drawn as a rounded track, the part up to the value filled, and a round
// handle at the value; with a value label the handle grows into a pill that
// shows the value, so the setting reads without guessing from the fill.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/float_event.h"
#include "engine/ui/rect_layout.h"

namespace engine {

enum class SliderAxis {
    Horizontal,  // minimum at the left (reversed: at the right)
    Vertical,    // minimum at the bottom (reversed: at the top)
};

// Written in scene files as "horizontal" or "vertical".
template <>
struct FieldCodec<SliderAxis> {
    static void read(const FieldSource& v, SliderAxis& out, LoadContext& ctx);
};

enum class SliderLabel {
    None,
    Percent,  // the place in the range, "0%" to "100%"
    Number,   // the value itself, rounded to a whole number
};

// Written in scene files as "none", "percent" or "number".
template <>
struct FieldCodec<SliderLabel> {
    static void read(const FieldSource& v, SliderLabel& out, LoadContext& ctx);
};

class Slider : public Component {
    ENGINE_COMPONENT(Slider)
public:
    Slider() = default;

    // Either may be the larger: the range runs between the two.
    float minValue = 0;
    float maxValue = 1;
    bool interactable = true;
    SliderAxis axis = SliderAxis::Horizontal;
    bool reversed = false;
    FloatEvent onValueChanged;
    Color trackColor{0, 0, 0, 0.18f};
    Color fillColor{0.35f, 0.75f, 1.0f, 1.0f};
    Color handleColor{1, 1, 1, 1};
    SliderLabel valueLabel = SliderLabel::None;
    Color valueColor{0.2f, 0.16f, 0.3f, 1};

    // The value, within the range even when the range was changed after it.
    float value() const;
    // Position of the value in the range: 0 at the lower end, 1 at the upper.
    float normalizedValue() const;
    // What the value label shows ("" without one).
    std::string valueText() const;
    // Clamped into the range; fires onValueChanged when the value changes. NaN
    // is refused with an error line and the value stays.
    void setValue(float value);
    void setNormalizedValue(float t);
    // Sets the value without firing onValueChanged (for code that restores a
    // setting and must not hear its own echo).
    void setValueQuietly(float value);

    bool canReceive() const;
    // The value the pointer at p selects on a slider drawn in rect.
    float valueAt(Vec2 p, const PixelRect& rect) const;
    // Pointer routing: a press or drag at p over a slider drawn in rect.
    void dragTo(Vec2 p, const PixelRect& rect);

private:
    float low() const { return minValue < maxValue ? minValue : maxValue; }
    float high() const { return minValue < maxValue ? maxValue : minValue; }
    bool accept(float value, float& clamped) const;

    float value_ = 0;
};

}  // namespace engine
