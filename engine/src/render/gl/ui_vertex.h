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

// The texture place of a vertex of a flat shape (a panel, an icon, a slider):
// the widget shader gives such triangles full coverage without sampling the
// atlas. Sampling it would give the same (its white block reads exactly 1),
// but a software renderer pays a filtered texture read for every pixel of
// every panel, most of a menu frame's cost there.
inline constexpr Vec2 kShapeUv{-1, -1};

}  // namespace engine::gfx
