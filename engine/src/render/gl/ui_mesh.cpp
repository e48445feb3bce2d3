#include "render/gl/ui_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "engine/object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/text_scale.h"
#include "render/gl/ui_icons.h"
#include "render/gl/vector_painter.h"

namespace engine::gfx {
namespace {

Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }

// The player's larger-text choice (1 without a runtime: the GL tests' drawings).
float textScale() {
    Runtime* rt = Runtime::tryCurrent();
    return rt ? rt->system<TextScale>().scale() : 1.0f;
}

// Pixels per layout unit for lengths that are not along one axis (radii, widths).
float unitScale(const UiPlacement& place) { return std::min(place.scale.x, place.scale.y); }

PixelRect moved(PixelRect r, Vec2 by) { return {r.x + by.x, r.y + by.y, r.width, r.height}; }

// A length from a scene file, in pixels, kept within reach of its widget: the
// largest numbers a file may write overflow to infinity once scaled, and
// infinite offsets make shapes of undefined corners.
float within(float v, float most) { return v > -most && v < most ? v : (v >= most ? most : (v <= -most ? -most : 0)); }

// True when the square of side `side` centred on p lies inside the rounded
// rectangle.
bool squareInside(Vec2 p, float side, const PixelRect& r, float radius) {
    float h = side * 0.5f;
    for (Vec2 corner : {Vec2{p.x - h, p.y - h}, Vec2{p.x + h, p.y - h}, Vec2{p.x - h, p.y + h}, Vec2{p.x + h, p.y + h}}) {
        if (!r.contains(corner)) return false;
        float cx = std::clamp(corner.x, r.x + radius, r.x + r.width - radius);
        float cy = std::clamp(corner.y, r.y + radius, r.y + r.height - radius);
        float dx = corner.x - cx, dy = corner.y - cy;
        if (dx * dx + dy * dy > radius * radius) return false;
    }
    return true;
}

// A small number from a cell of the pattern, the same every frame.
float cellNoise(int x, int y, int salt) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(salt) * 83492791u;
    h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

void pattern(VectorPainter& paint, const PanelLook& look, const PixelRect& face, float radius, float unit, float alpha) {
    Color c = withAlpha(look.patternColor, alpha);
    if (c.a <= 0) return;
    float size = std::max(look.patternSize * unit, 2.0f);
    float step = std::max(look.patternSpacing * unit, size * 1.2f);
    // However small a scene file makes the spacing, a panel holds a bounded
    // number of shapes.
    constexpr float kMostShapes = 1500;
    float cells = (face.width / step + 1) * (face.height / step + 1);
    if (!std::isfinite(cells)) return;
    if (cells > kMostShapes) step *= std::sqrt(cells / kMostShapes);
    static constexpr Color kConfetti[] = {{1.0f, 0.5f, 0.68f, 1}, {1.0f, 0.78f, 0.24f, 1}, {0.45f, 0.78f, 1.0f, 1},
                                          {0.6f, 0.85f, 0.45f, 1}, {0.75f, 0.55f, 0.95f, 1}};
    int rows = static_cast<int>(face.height / step) + 1, cols = static_cast<int>(face.width / step) + 1;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= cols; ++x) {
            // Every other row is moved half a step, so the shapes do not line up in columns.
            Vec2 p{face.x + step * (static_cast<float>(x) + (y % 2 ? 0.0f : 0.5f)), face.y + step * (static_cast<float>(y) + 0.5f)};
            if (!squareInside(p, size * 1.5f, face, radius)) continue;
            PixelRect box{p.x - size * 0.5f, p.y - size * 0.5f, size, size};
            switch (look.pattern) {
            case PanelPattern::None: return;
            case PanelPattern::Dots: paint.disc(p, size * 0.5f, Paint::flat(c)); break;
            case PanelPattern::Stars: drawIcon(paint, Icon::Star, box, c); break;
            case PanelPattern::Confetti: {
                float turn = cellNoise(x, y, 1) * kPi;
                Color col = kConfetti[static_cast<int>(cellNoise(x, y, 2) * 4.99f)];
                col.a = c.a;
                Vec2 along{std::cos(turn) * size * 0.5f, std::sin(turn) * size * 0.5f};
                Vec2 across{-along.y * 0.4f, along.x * 0.4f};
                Vec2 q{p.x + (cellNoise(x, y, 3) - 0.5f) * step * 0.4f, p.y + (cellNoise(x, y, 4) - 0.5f) * step * 0.4f};
                if (!squareInside(q, size * 1.2f, face, radius)) break;
                const Vec2 quad[4] = {q - along - across, q + along - across, q + along + across, q - along + across};
                paint.polygon(quad, Paint::flat(col));
                break;
            }
            }
        }
}

// A panel in its look: shadow, face (flat or a gradient), outline. `sink`
// pushes the face down into its shadow (a held button).
void panel(VectorPainter& paint, const PanelLook& look, const PixelRect& r, float unit, Color top, Color bottom,
           float sink = 0) {
    if (!look.styled()) {
        paint.rect(r, top);
        return;
    }
    if (r.width <= 0 || r.height <= 0) return;
    float radius = std::min(look.cornerRadius * unit, std::min(r.width, r.height) * 0.5f);
    PixelRect face = moved(r, {0, sink});
    if (look.shadowColor.a > 0) {
        float reach = r.width + r.height;
        Vec2 off{within(look.shadowOffset.x * unit, reach), within(look.shadowOffset.y * unit, reach)};
        off.y = std::max(off.y - sink, 0.0f);
        float blur = within(look.shadowBlur * unit, reach);
        // The shadow's solid middle is its rectangle shrunk by half the blur;
        // moved by no more than that it stays under the face, which hides it
        // when opaque.
        bool hidden = top.a >= 1 && bottom.a >= 1 && std::abs(off.x) <= blur * 0.5f && std::abs(off.y) <= blur * 0.5f;
        paint.softRect(moved(face, off), radius, blur, withAlpha(look.shadowColor, top.a), !hidden);
    }
    if (top.a > 0 || bottom.a > 0)
        paint.roundedRect(face, radius, Paint::vertical(top, bottom, face.y, face.y + face.height));
    if (look.pattern != PanelPattern::None) pattern(paint, look, face, radius, unit, top.a);
    if (look.outlineWidth > 0) {
        // An outline of its own colour fades with the panel; a derived one
        // carries the panel's alpha already.
        Color line = look.outlineColor ? withAlpha(*look.outlineColor, top.a) : look.outlineFor(top);
        if (line.a > 0) paint.roundedFrame(face, radius, std::max(look.outlineWidth * unit, 1.0f), Paint::flat(line));
    }
}

// How far a held button's face sinks into its shadow.
float sinkOf(const Button& b, float unit, const PixelRect& r) {
    if (!b.held() || b.shadowColor.a <= 0 || b.shadowOffset.y <= 0) return 0;
    return within(b.shadowOffset.y * unit * 0.6f, r.height * 0.5f);
}

void selection(VectorPainter& paint, const Button& b, const PixelRect& face, float unit) {
    float radius = std::min(b.cornerRadius * unit, std::min(face.width, face.height) * 0.5f);
    float ring = std::max(5 * unit, 2.0f);
    paint.roundedFrame(face, radius, ring, Paint::flat(b.selectedColor));
    if (!b.selectedMark) return;
    // A badge on the top-right corner, half over the edge like a stamp.
    float d = std::max(std::min(std::min(face.width, face.height) * 0.45f, 46 * unit), 12.0f);
    PixelRect badge{face.x + face.width - d * 0.75f, face.y - d * 0.25f, d, d};
    paint.disc(badge.center(), d * 0.5f + std::max(unit * 3, 1.0f), Paint::flat({1, 1, 1, 1}));
    paint.disc(badge.center(), d * 0.5f, Paint::flat(b.selectedColor));
    drawIcon(paint, Icon::Check, {badge.x + d * 0.18f, badge.y + d * 0.18f, d * 0.64f, d * 0.64f},
             {0.2f, 0.15f, 0.3f, 1});
}

float lineLeft(const PixelRect& r, float width, TextAlign align) {
    switch (align) {
    case TextAlign::Left: return r.x;
    case TextAlign::Right: return r.x + r.width - width;
    case TextAlign::Center: break;
    }
    return r.x + (r.width - width) * 0.5f;
}

void emitBlock(std::vector<UiVertex>& out, const TextBlock& block, const PixelRect& r, Vec2 shift, Color color,
               TextAlign align = TextAlign::Center) {
    float top = r.y + (r.height - block.height()) * 0.5f + shift.y;
    for (const TextLine& line : block.lines) {
        float left = lineLeft(r, line.width, align) + shift.x;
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

void label(VectorPainter& paint, const FontAtlas& font, const Text& text, const UiPlacement& place, float pixels) {
    if (text.text.empty() || text.color.a <= 0) return;
    const PixelRect& r = place.rect;
    float unit = unitScale(place);
    TextBlock block = layoutText(font, text.text, pixels, r.width);
    float reach = r.width + r.height + pixels;
    if (text.plate.a > 0 && !block.lines.empty()) {
        Vec2 pad{within(text.platePadding.x * unit, reach), within(text.platePadding.y * unit, reach)};
        float w = block.width() + 2 * pad.x, h = block.height() + 2 * pad.y;
        float x = lineLeft(r, block.width(), text.align) - pad.x;
        PixelRect plate{x, r.y + (r.height - h) * 0.5f, w, h};
        float radius = std::min(text.plateRadius * unit, std::min(w, h) * 0.5f);
        paint.roundedRect(plate, radius, Paint::flat(withAlpha(text.plate, text.color.a)));
    }
    std::vector<UiVertex>& out = paint.out();
    if (text.shadowColor.a > 0)
        emitBlock(out, block, r, {within(text.shadowOffset.x * unit, reach), within(text.shadowOffset.y * unit, reach)},
                  withAlpha(text.shadowColor, text.color.a), text.align);
    if (text.outlineWidth > 0 && text.outlineColor.a > 0) {
        // Copies of the letters around a circle make the outline; more of them
        // for a wider one, so its edge stays round.
        float w = std::max(within(text.outlineWidth * unit, pixels), 0.5f);
        int copies = w > 2.5f ? 16 : 8;
        Color c = withAlpha(text.outlineColor, text.color.a);
        for (int i = 0; i < copies; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(copies);
            emitBlock(out, block, r, {std::cos(a) * w, std::sin(a) * w}, c, text.align);
        }
    }
    emitBlock(out, block, r, {0, 0}, text.color, text.align);
}

void slider(VectorPainter& paint, const FontAtlas* font, const Slider& s, const PixelRect& r) {
    // A slider that takes no input is drawn faded, as a disabled button is.
    const float fade = s.interactable ? 1.0f : 0.5f;
    bool vertical = s.axis == SliderAxis::Vertical;
    float across = vertical ? r.width : r.height;
    if (across <= 0 || (vertical ? r.height : r.width) <= 0) return;
    float thick = std::max(across * 0.42f, 2.0f);
    PixelRect track = vertical ? PixelRect{r.x + (r.width - thick) * 0.5f, r.y, thick, r.height}
                               : PixelRect{r.x, r.y + (r.height - thick) * 0.5f, r.width, thick};
    paint.roundedRect(track, thick * 0.5f, Paint::flat(withAlpha(s.trackColor, fade)));
    // Horizontal sliders fill from the left and vertical ones from the bottom,
    // the opposite ends when reversed: the same ends a fill image grows from.
    float t = s.normalizedValue();
    PixelRect filled = filledRect(track, vertical ? FillDirection::Vertical : FillDirection::Horizontal, s.reversed, t);
    if (filled.width > 0 && filled.height > 0) paint.roundedRect(filled, thick * 0.5f, Paint::flat(withAlpha(s.fillColor, fade)));

    Vec2 at = r.center();
    if (vertical) at.y = s.reversed ? filled.y + filled.height : filled.y;
    else at.x = s.reversed ? filled.x : filled.x + filled.width;
    float knob = across;
    std::string value = s.valueText();
    TextBlock block;
    float width = knob;
    if (!value.empty() && font) {
        block = layoutText(*font, value, knob * 0.5f);
        width = std::max(knob, block.width() + knob * 0.6f);
    }
    // Near an end the handle stops at the slider's edge rather than hang past
    // it over its neighbours; it still covers the value's point there.
    auto keepIn = [](float c, float lo, float hi, float half) { return hi - lo > 2 * half ? std::clamp(c, lo + half, hi - half) : (lo + hi) * 0.5f; };
    if (vertical) at.y = keepIn(at.y, r.y, r.y + r.height, width * 0.5f);
    else at.x = keepIn(at.x, r.x, r.x + r.width, width * 0.5f);
    PixelRect handle = vertical ? PixelRect{at.x - knob * 0.5f, at.y - width * 0.5f, knob, width}
                                : PixelRect{at.x - width * 0.5f, at.y - knob * 0.5f, width, knob};
    float alpha = s.handleColor.a * fade;
    paint.softRect(moved(handle, {0, knob * 0.08f}), knob * 0.5f, knob * 0.3f, {0, 0, 0, 0.28f * alpha});
    paint.roundedRect(handle, knob * 0.5f, Paint::flat(withAlpha(s.handleColor, fade)));
    paint.roundedFrame(handle, knob * 0.5f, std::max(knob * 0.04f, 1.0f), Paint::flat({0, 0, 0, 0.18f * alpha}));
    if (!block.lines.empty()) emitBlock(paint.out(), block, handle, {0, 0}, withAlpha(s.valueColor, fade));
}

// Clockwise from the top (screen y down), or anticlockwise when reversed.
void radialFill(VectorPainter& paint, const PixelRect& r, float fill, bool reversed, Color c) {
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
    for (std::size_t i = 0; i + 1 < angles.size(); ++i) paint.triangle(mid, edge(angles[i]), edge(angles[i + 1]), c);
}

// The sink of the nearest held button above an object: what a button holds
// (its label, its icon) goes down with it.
float inheritedSink(const Object* o, const std::vector<std::pair<const Object*, float>>& sinking) {
    for (const Object* p = o->parent(); p; p = p->parent())
        for (const auto& [button, sink] : sinking)
            if (button == p) return sink;
    return 0;
}

}  // namespace

void appendLabel(std::vector<UiVertex>& out, const FontAtlas& font, std::string_view text, const PixelRect& r,
                 float pixelSize, Color color) {
    emitBlock(out, layoutText(font, text, pixelSize, r.width), r, {0, 0}, color);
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

std::vector<float> labelSizes(const std::vector<UiElement>& elements, const FontAtlas& font) {
    const float scale = textScale();
    std::vector<float> sizes(elements.size(), 0.0f);
    // Who is whose parent, and the icons under each parent, found once.
    std::unordered_map<const Object*, std::size_t> at;
    std::unordered_map<const Object*, std::vector<std::size_t>> icons;
    if (scale > 1) {
        for (std::size_t i = 0; i < elements.size(); ++i) {
            at.emplace(elements[i].object, i);
            const auto* image = elements[i].object->get<Image>();
            if (image && image->icon != Icon::None && elements[i].object->parent())
                icons[elements[i].object->parent()].push_back(i);
        }
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const UiElement& e = elements[i];
        const auto* text = e.object->get<Text>();
        if (!text || text->text.empty()) continue;
        const PixelRect& r = e.placement.rect;
        const float own = text->fontSize * e.placement.scale.y;
        if (!(scale > 1)) {
            sizes[i] = own;
            continue;
        }
        float left = r.x, right = r.x + r.width;
        if (const Object* parent = e.object->parent()) {
            if (auto p = at.find(parent); p != at.end()) {
                const PixelRect& pr = elements[p->second].placement.rect;
                left = std::max(left, pr.x);
                right = std::min(right, pr.x + pr.width);
            }
            const float mid = r.x + r.width * 0.5f;
            if (auto list = icons.find(parent); list != icons.end())
                for (std::size_t k : list->second) {
                    const PixelRect& ir = elements[k].placement.rect;
                    if (k == i || ir.y >= r.y + r.height || ir.y + ir.height <= r.y) continue;
                    if (ir.x + ir.width * 0.5f < mid) left = std::max(left, ir.x + ir.width);
                    else right = std::min(right, ir.x);
                }
        }
        const float mid = r.x + r.width * 0.5f;
        float room = text->align == TextAlign::Left    ? right - r.x
                     : text->align == TextAlign::Right ? r.x + r.width - left
                                                       : 2 * std::min(mid - left, right - mid);
        sizes[i] = fittedPixels(font, text->text, own, scale, r.width, r.height, std::max(room, 0.0f));
    }
    return sizes;
}

namespace {

// One widget's triangles, appended to paint's list. Returns how far a held
// button's face sank (0 for everything else), which what it holds inherits.
float drawElement(VectorPainter& paint, const FontAtlas* font, const UiElement& e, float pixels) {
    const PixelRect& r = e.placement.rect;
    float unit = unitScale(e.placement);
    float ownSink = 0;
    if (auto* button = e.object->get<Button>()) {
        float sink = sinkOf(*button, unit, r);
        panel(paint, *button, r, unit, button->displayColor(), button->displayBottomColor(), sink);
        // Without a shadow to sink into, a held button shows a pressed-in rim.
        if (button->held() && sink == 0) {
            float radius = std::min(button->cornerRadius * unit, std::min(r.width, r.height) * 0.5f);
            Color rim = PanelLook::shaded(button->displayColor(), 0.35f);
            paint.roundedFrame(r, std::max(radius, 0.0f), std::max(4 * unit, 1.5f), Paint::flat(withAlpha(rim, 0.7f)));
        }
        if (button->selected) selection(paint, *button, moved(r, {0, sink}), unit);
        ownSink = sink;
    } else if (auto* fill = e.object->get<FillImage>()) {
        if (fill->fillDirection == FillDirection::Radial) {
            radialFill(paint, r, fill->fill(), fill->fillReversed, fill->color);
        } else {
            PixelRect part = filledRect(r, fill->fillDirection, fill->fillReversed, fill->fill());
            panel(paint, *fill, part, unit, fill->color, fill->bottomFor(fill->color));
        }
    } else if (auto* image = e.object->get<Image>()) {
        if (image->icon != Icon::None) {
            // An icon's shadow is its own shape, offset (a coin's golds
            // times a dark shadow colour come out dark).
            if (image->shadowColor.a > 0)
                drawIcon(paint, image->icon,
                         moved(r, {within(image->shadowOffset.x * unit, r.width + r.height),
                                   within(image->shadowOffset.y * unit, r.width + r.height)}),
                         withAlpha(image->shadowColor, image->color.a));
            drawIcon(paint, image->icon, r, image->color);
        }
        else panel(paint, *image, r, unit, image->color, image->bottomFor(image->color));
    }
    if (auto* s = e.object->get<Slider>()) slider(paint, font, *s, r);
    if (auto* text = e.object->get<Text>(); text && font) label(paint, *font, *text, e.placement, pixels);
    return ownSink;
}

void shiftDown(std::vector<UiVertex>& out, std::size_t first, float by) {
    if (by > 0)
        for (std::size_t i = first; i < out.size(); ++i) out[i].y += by;
}

// Everything drawElement reads of a widget, as bytes: equal keys draw equal
// triangles. Whatever starts to shape a widget's drawing must be written here
// too, or the cache keeps showing the old picture.
class KeyWriter {
public:
    explicit KeyWriter(std::string& key) : key_(key) { key_.clear(); }
    template <class T>
    void raw(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        key_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void text(std::string_view s) {
        raw(s.size());
        key_.append(s);
    }
    void color(const std::optional<Color>& c) {
        raw(c.has_value());
        if (c) raw(*c);
    }
    void look(const PanelLook& l) {
        raw(l.cornerRadius), color(l.outlineColor), raw(l.outlineWidth), color(l.bottomColor), raw(l.bottomShade);
        raw(l.shadowColor), raw(l.shadowOffset), raw(l.shadowBlur), raw(l.pattern), raw(l.patternColor);
        raw(l.patternSize), raw(l.patternSpacing);
    }

private:
    std::string& key_;
};

void writeKey(KeyWriter& k, const FontAtlas* font, const UiElement& e, float pixels, float inherited) {
    k.raw(font), k.raw(e.placement.rect), k.raw(e.placement.scale), k.raw(inherited);
    if (auto* b = e.object->get<Button>()) {
        k.raw('b'), k.look(*b), k.raw(b->displayColor()), k.raw(b->displayBottomColor()), k.raw(b->held());
        k.raw(b->selected), k.raw(b->selectedColor), k.raw(b->selectedMark);
    } else if (auto* f = e.object->get<FillImage>()) {
        k.raw('f'), k.look(*f), k.raw(f->color), k.raw(f->fillDirection), k.raw(f->fillReversed), k.raw(f->fill());
    } else if (auto* i = e.object->get<Image>()) {
        k.raw('i'), k.look(*i), k.raw(i->color), k.raw(i->icon);
    }
    if (auto* s = e.object->get<Slider>()) {
        k.raw('s'), k.raw(s->interactable), k.raw(s->axis), k.raw(s->reversed), k.raw(s->normalizedValue());
        k.raw(s->trackColor), k.raw(s->fillColor), k.raw(s->handleColor), k.raw(s->valueColor), k.text(s->valueText());
    }
    if (auto* t = e.object->get<Text>(); t && font) {
        k.raw('t'), k.text(t->text), k.raw(t->color), k.raw(pixels), k.raw(t->align), k.raw(t->outlineColor);
        k.raw(t->outlineWidth), k.raw(t->shadowColor), k.raw(t->shadowOffset), k.raw(t->plate), k.raw(t->platePadding);
        k.raw(t->plateRadius);
    }
}

}  // namespace

void buildUiMesh(const std::vector<UiElement>& elements, const FontAtlas* font, std::vector<UiVertex>& out) {
    VectorPainter paint{out, kShapeUv};
    std::vector<std::pair<const Object*, float>> sinking;
    const std::vector<float> sizes = font ? labelSizes(elements, *font) : std::vector<float>();
    for (std::size_t index = 0; index < elements.size(); ++index) {
        const UiElement& e = elements[index];
        if (!e.layout || !e.object) continue;
        std::size_t first = out.size();
        float inherited = sinking.empty() ? 0 : inheritedSink(e.object, sinking);
        if (float sink = drawElement(paint, font, e, font ? sizes[index] : 0); sink > 0) sinking.emplace_back(e.object, sink);
        shiftDown(out, first, inherited);
    }
}

void UiMeshCache::build(const std::vector<UiElement>& elements, const FontAtlas* font, std::vector<UiVertex>& out) {
    ++pass_;
    rebuilt_ = 0;
    std::vector<std::pair<const Object*, float>> sinking;
    const std::vector<float> sizes = font ? labelSizes(elements, *font) : std::vector<float>();
    for (std::size_t index = 0; index < elements.size(); ++index) {
        const UiElement& e = elements[index];
        if (!e.layout || !e.object) continue;
        const float pixels = font ? sizes[index] : 0;
        const float inherited = sinking.empty() ? 0 : inheritedSink(e.object, sinking);
        KeyWriter key{key_};
        writeKey(key, font, e, pixels, inherited);
        Entry& entry = entries_[e.object];
        if (entry.seen == pass_ || entry.key != key_) {
            // Seen twice in one pass (the same object listed again) it is
            // drawn afresh each time rather than trusted.
            entry.key = key_;
            entry.vertices.clear();
            VectorPainter paint{entry.vertices, kShapeUv};
            entry.sink = drawElement(paint, font, e, pixels);
            shiftDown(entry.vertices, 0, inherited);
            ++rebuilt_;
        }
        entry.seen = pass_;
        if (entry.sink > 0) sinking.emplace_back(e.object, entry.sink);
        out.insert(out.end(), entry.vertices.begin(), entry.vertices.end());
    }
    // Widgets gone from the screen (closed panels, destroyed objects) are
    // forgotten, so a later object at the same address starts clean.
    std::erase_if(entries_, [this](const auto& item) { return item.second.seen != pass_; });
}

}  // namespace engine::gfx
