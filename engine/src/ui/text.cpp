/*
 * Makes the fields of the Text component loadable by name and reads its alignment word; no drawing
 * or layout happens here.
 */
#include "engine/ui/text.h"

namespace engine {

ENGINE_REGISTER(Text, Component) {
    c.field("text", &Text::text);
    c.field("color", &Text::color);
    c.field("fontSize", &Text::fontSize);
    c.field("align", &Text::align);
    c.field("caption", &Text::caption);
    c.field("outlineColor", &Text::outlineColor);
    c.field("outlineWidth", &Text::outlineWidth);
    c.field("shadowColor", &Text::shadowColor);
    c.field("shadowOffset", &Text::shadowOffset);
    c.field("plate", &Text::plate);
    c.field("platePadding", &Text::platePadding);
    c.field("plateRadius", &Text::plateRadius);
}

void FieldCodec<TextAlign>::read(const FieldSource& v, TextAlign& out, LoadContext&) {
    // The index is cast straight to TextAlign, so center must be 0, left 1 and right 2 in the
    // enum.
    out = static_cast<TextAlign>(detail::readChoice(v, {"center", "left", "right"}));
}

}  // namespace engine
