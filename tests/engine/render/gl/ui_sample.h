// What the widget triangles would leave on the screen at a point: a small
// rasteriser that blends every triangle covering it, in order, as the widget
// pass does (source over a transparent screen).
#pragma once

#include <cmath>
#include <vector>

#include "render/gl/ui_vertex.h"

namespace test {

inline engine::Color sample(const std::vector<engine::gfx::UiVertex>& v, engine::Vec2 p) {
    using engine::Color;
    Color out{0, 0, 0, 0};
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        const engine::gfx::UiVertex &a = v[i], &b = v[i + 1], &c = v[i + 2];
        float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
        if (std::abs(d) < 1e-9f) continue;
        float l0 = ((b.y - c.y) * (p.x - c.x) + (c.x - b.x) * (p.y - c.y)) / d;
        float l1 = ((c.y - a.y) * (p.x - c.x) + (a.x - c.x) * (p.y - c.y)) / d;
        float l2 = 1 - l0 - l1;
        if (l0 < 0 || l1 < 0 || l2 < 0) continue;
        auto mix = [&](float Color::*ch) { return a.color.*ch * l0 + b.color.*ch * l1 + c.color.*ch * l2; };
        float alpha = mix(&Color::a);
        out.r = mix(&Color::r) * alpha + out.r * (1 - alpha);
        out.g = mix(&Color::g) * alpha + out.g * (1 - alpha);
        out.b = mix(&Color::b) * alpha + out.b * (1 - alpha);
        out.a = alpha + out.a * (1 - alpha);
    }
    return out;
}

}  // namespace test
