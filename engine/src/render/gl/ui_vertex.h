// One vertex of the widget mesh: every widget, label and icon is a list of
// these, drawn in one call with the font atlas bound (shapes sample its white
// block).
#pragma once

#include "engine/math.h"

namespace engine::gfx {

struct UiVertex {
    float x, y;  // pixels from the top-left corner
    float u, v;
    Color color;
};

}  // namespace engine::gfx
