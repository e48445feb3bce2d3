#include "render/gl/ui_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace engine::gfx {
namespace {

struct Painter {
    std::vector<UiVertex>& out;
    Vec2 white;

    void vertex(float x, float y, Color c) { out.push_back({x, y, white.x, white.y, c}); }
    void rect(const PixelRect& r, Color c) {
        if (c.a <= 0 || r.width <= 0 || r.height <= 0) return;
        float x1 = r.x + r.width, y1 = r.y + r.height;
        vertex(r.x, r.y, c), vertex(x1, r.y, c), vertex(x1, y1, c);
        vertex(r.x, r.y, c), vertex(x1, y1, c), vertex(r.x, y1, c);
    }
    // Clockwise from the top (screen y down), or anticlockwise when reversed.
    void radial(const PixelRect& r, float fill, bool reversed, Color c) {
        if (c.a <= 0 || fill <= 0) return;
        Vec2 mid = r.center();
        float hw = r.width * 0.5f, hh = r.height * 0.5f;
        auto edge = [&](float a) {
            float dx = std::sin(a) * (reversed ? -1.0f : 1.0f), dy = -std::cos(a);
            float t = std::min(std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e30f, std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e30f);
            return Vec2{mid.x + dx * t, mid.y + dy * t};
        };
        float end = fill * 2 * kPi;
        // The rectangle's corners are sampled too, so the fan follows its edges exactly.
        std::vector<float> angles;
        constexpr int kSteps = 48;
        for (int i = 0; i <= kSteps; ++i) angles.push_back(end * static_cast<float>(i) / kSteps);
        float corner = std::atan2(hw, hh);
        for (float a : {corner, kPi - corner, kPi + corner, 2 * kPi - corner})
            if (a < end) angles.push_back(a);
        std::sort(angles.begin(), angles.end());
        for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
            Vec2 p = edge(angles[i]), q = edge(angles[i + 1]);
            vertex(mid.x, mid.y, c), vertex(p.x, p.y, c), vertex(q.x, q.y, c);
        }
    }
};

void slider(Painter& paint, const Slider& s, const PixelRect& r) {
    float t = s.normalizedValue();
    bool vertical = s.axis == SliderAxis::Vertical;
    // Horizontal sliders fill from the left and vertical ones from the bottom,
    // the opposite ends when reversed: the same ends a fill image grows from.
    PixelRect filled = filledRect(r, vertical ? FillDirection::Vertical : FillDirection::Horizontal, s.reversed, t);
    paint.rect(filled, kSliderFill);
    float knob = std::min(r.width, r.height) * 1.4f;
    Vec2 at = r.center();
    if (vertical) at.y = s.reversed ? filled.y + filled.height : filled.y;
    else at.x = s.reversed ? filled.x : filled.x + filled.width;
    paint.rect({at.x - knob * 0.5f, at.y - knob * 0.5f, knob, knob}, kSliderHandle);
}

void label(std::vector<UiVertex>& out, const FontAtlas& font, const Text& text, const UiPlacement& place) {
    if (text.text.empty() || text.color.a <= 0) return;
    appendLabel(out, font, text.text, place.rect, text.fontSize * place.scale.y, text.color);
}

}  // namespace

void appendLabel(std::vector<UiVertex>& out, const FontAtlas& font, std::string_view text, const PixelRect& r,
                 float pixelSize, Color color) {
    TextBlock block = layoutText(font, text, pixelSize, r.width);
    float top = r.y + (r.height - block.height()) * 0.5f;
    for (const TextLine& line : block.lines) {
        float left = r.x + (r.width - line.width) * 0.5f;
        for (std::size_t i = line.first; i < line.first + line.count; ++i) {
            const PlacedGlyph& g = block.glyphs[i];
            float x0 = left + g.x0, x1 = left + g.x1, y0 = top + g.y0, y1 = top + g.y1;
            out.push_back({x0, y0, g.u0, g.v0, color});
            out.push_back({x1, y0, g.u1, g.v0, color});
            out.push_back({x1, y1, g.u1, g.v1, color});
            out.push_back({x0, y0, g.u0, g.v0, color});
            out.push_back({x1, y1, g.u1, g.v1, color});
            out.push_back({x0, y1, g.u0, g.v1, color});
        }
    }
}

PixelRect filledRect(const PixelRect& r, FillDirection direction, bool reversed, float fill) {
    fill = std::clamp(fill, 0.0f, 1.0f);
    PixelRect out = r;
    if (direction == FillDirection::Horizontal) {
        out.width = r.width * fill;
        if (reversed) out.x = r.x + r.width - out.width;
    } else {
        out.height = r.height * fill;
        if (!reversed) out.y = r.y + r.height - out.height;  // screen y runs down; bars grow up
    }
    return out;
}

void buildUiMesh(const std::vector<UiElement>& elements, const FontAtlas* font, std::vector<UiVertex>& out) {
    Painter paint{out, font ? font->whiteUv() : Vec2{0.5f, 0.5f}};
    for (const UiElement& e : elements) {
        if (!e.layout || !e.object) continue;
        const PixelRect& r = e.placement.rect;
        if (auto* button = e.object->get<Button>()) {
            paint.rect(r, button->displayColor());
        } else if (auto* fill = e.object->get<FillImage>()) {
            if (fill->fillDirection == FillDirection::Radial) paint.radial(r, fill->fill(), fill->fillReversed, fill->color);
            else paint.rect(filledRect(r, fill->fillDirection, fill->fillReversed, fill->fill()), fill->color);
        } else if (auto* image = e.object->get<Image>()) {
            paint.rect(r, image->color);
        }
        if (auto* s = e.object->get<Slider>()) slider(paint, *s, r);
        if (auto* text = e.object->get<Text>(); text && font) label(out, *font, *text, e.placement);
    }
}

}  // namespace engine::gfx
