#include "engine/ui/text.h"

namespace engine {

ENGINE_REGISTER(Text, Component) {
    c.field("text", &Text::text);
    c.field("color", &Text::color);
    c.field("fontSize", &Text::fontSize);
    c.field("caption", &Text::caption);
}

}  // namespace engine
