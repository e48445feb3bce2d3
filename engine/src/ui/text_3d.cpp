/*
 * Registers Text3D as a component and binds its text, colour, size and outline fields by name.
 */
#include "engine/ui/text_3d.h"

namespace engine {

ENGINE_REGISTER(Text3D, Component) {
    c.field("text", &Text3D::text);
    c.field("color", &Text3D::color);
    c.field("size", &Text3D::size);
    c.field("outlineColor", &Text3D::outlineColor);
    c.field("outlineWidth", &Text3D::outlineWidth);
}

}  // namespace engine
