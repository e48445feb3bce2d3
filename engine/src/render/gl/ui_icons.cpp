/*
 * Draws each icon as a handful of flat or gradient shapes handed to a VectorPainter. drawIcon fits
 * a centred square into the given rectangle and wraps it in a Box, which turns coordinates written
 * in 0..1 into pixels; the switch then either calls the Box shorthands directly or goes through a
 * helper for the more involved shapes. Shapes are painted in call order, so later ones cover
 * earlier ones, and several icons rely on that to hide joints. Nothing is kept between calls: the
 * triangles land in the painter's output.
 */
#include "render/gl/ui_icons.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace engine::gfx {
namespace {

// Multiplies channel by channel, alpha included, so a white tint leaves the colour alone and a
// faded one fades it.
Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// Darkens to 55 percent and keeps alpha, so details fade together with the icon.
Color shade(Color c) { return {c.r * 0.55f, c.g * 0.55f, c.b * 0.55f, c.a}; }

// The icon's square: shapes are written in 0..1 across it, y down.
struct Box {
    // Held by reference: a Box is a short-lived view and must not outlive its painter.
    VectorPainter& paint;
    Vec2 origin;
    float side;

    // With origin (10, 20) and side 40, p(0.5, 0.25) is (30, 30).
    Vec2 p(float x, float y) const { return {origin.x + x * side, origin.y + y * side}; }
    // For radii and widths, which scale with the square but must not be moved by its origin.
    float len(float v) const { return v * side; }
    // Takes two opposite corners, not a corner and a size; the result holds width and height.
    PixelRect rect(float x0, float y0, float x1, float y1) const {
        return {origin.x + x0 * side, origin.y + y0 * side, (x1 - x0) * side, (y1 - y0) * side};
    }
    std::vector<Vec2> pts(std::initializer_list<Vec2> unit) const {
        std::vector<Vec2> out;
        out.reserve(unit.size());
        for (Vec2 u : unit) out.push_back(p(u.x, u.y));
        return out;
    }
    // Mirrored left to right, for the arrows that come in pairs.
    std::vector<Vec2> mirrored(std::initializer_list<Vec2> unit) const {
        // Each x becomes 1 - x while the order stays, so the outline winds the other way round.
        std::vector<Vec2> out;
        for (Vec2 u : unit) out.push_back(p(1 - u.x, u.y));
        return out;
    }

    void fill(std::initializer_list<Vec2> unit, Color c) const { paint.polygon(pts(unit), Paint::flat(c)); }
    void line(std::initializer_list<Vec2> unit, float width, Color c) const {
        paint.stroke(pts(unit), len(width), Paint::flat(c));
    }
    void roundRect(float x0, float y0, float x1, float y1, float r, Color c) const {
        paint.roundedRect(rect(x0, y0, x1, y1), len(r), Paint::flat(c));
    }
    void disc(float x, float y, float r, Color c) const { paint.disc(p(x, y), len(r), Paint::flat(c)); }
    void ring(float x, float y, float r, float width, Color c) const {
        paint.ring(p(x, y), len(r), len(width), Paint::flat(c));
    }
    void arc(float x, float y, float r, float from, float to, float width, Color c, bool caps = true) const {
        paint.arc(p(x, y), len(r), from, to, len(width), Paint::flat(c), caps);
    }
};

constexpr float kDeg = kPi / 180;

// Ten corners 36 degrees apart, the even ones on the outer radius and the odd ones on the inner.
// The first is at -90 degrees, which is straight up with y down. Centre and radii are in unit
// coordinates, the result in pixels.
std::vector<Vec2> starPoints(const Box& b, float cx, float cy, float outer, float inner) {
    std::vector<Vec2> pts;
    for (int i = 0; i < 10; ++i) {
        float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        float r = i % 2 == 0 ? outer : inner;
        pts.push_back(b.p(cx + std::cos(a) * r, cy + std::sin(a) * r));
    }
    return pts;
}

// The rim goes down first as a full disc, and the smaller face covers all but its edge.
void coin(const Box& b, Color tint) {
    const Color rim = times({0.78f, 0.52f, 0.06f, 1}, tint);
    const Color faceTop = times({1.0f, 0.87f, 0.32f, 1}, tint), faceBottom = times({0.97f, 0.66f, 0.13f, 1}, tint);
    const Color mark = times({0.84f, 0.56f, 0.08f, 1}, tint);
    b.disc(0.5f, 0.5f, 0.48f, rim);
    PixelRect face = b.rect(0.1f, 0.1f, 0.9f, 0.9f);
    // The gradient's ends are pixel positions, hence the face rectangle: 0.1 to 0.9 is exactly the
    // extent of a disc of radius 0.4.
    b.paint.disc(b.p(0.5f, 0.5f), b.len(0.4f), Paint::vertical(faceTop, faceBottom, face.y, face.y + face.height));
    b.paint.polygon(starPoints(b, 0.5f, 0.52f, 0.2f, 0.085f), Paint::flat(mark));
    // Below a few dozen pixels the inner ring and the glint are a pixel or
    // less: they cost triangles and show nothing.
    if (b.side < 32) return;
    // At the 32 pixel limit this ring is 0.035 * 32, about 1.1 pixels wide.
    b.ring(0.5f, 0.5f, 0.325f, 0.035f, mark);
    // A glint on the upper left, so the disc reads as metal at a glance.
    b.arc(0.5f, 0.5f, 0.36f, 200 * kDeg, 245 * kDeg, 0.05f, {1, 1, 1, 0.75f * tint.a});
}

// Call this after shackle: the body starts at 0.44 and covers the shackle's feet at 0.5. The
// keyhole is painted in the darker shade rather than cut out.
void lockBody(const Box& b, Color c) {
    b.roundRect(0.16f, 0.44f, 0.84f, 0.92f, 0.09f, c);
    Color hole = shade(c);
    b.disc(0.5f, 0.63f, 0.065f, hole);
    b.fill({{0.475f, 0.64f}, {0.525f, 0.64f}, {0.55f, 0.8f}, {0.45f, 0.8f}}, hole);
}

// A shackle from the body up to an arch and down again to rightEnd.
void shackle(const Box& b, float archY, float rightEnd, Color c) {
    // The legs stand at 0.5 - 0.19 and 0.5 + 0.19, so they meet the half circle of radius 0.19.
    // The loop takes only the 15 points between its ends, because both ends are pushed by hand and
    // would otherwise be doubled.
    std::vector<Vec2> pts{b.p(0.31f, 0.5f), b.p(0.31f, archY)};
    for (int i = 1; i < 16; ++i) {
        float a = kPi + kPi * static_cast<float>(i) / 16;
        pts.push_back(b.p(0.5f + std::cos(a) * 0.19f, archY + std::sin(a) * 0.19f));
    }
    pts.push_back(b.p(0.69f, archY));
    pts.push_back(b.p(0.69f, rightEnd));
    b.paint.stroke(pts, b.len(0.11f), Paint::flat(c), false, false);
}

// Walks once round the wheel collecting angle and radius pairs, six per tooth and 48 in all. The
// angles must keep rising, or the outline would fold over itself.
void gear(const Box& b, Color c) {
    constexpr int kTeeth = 8;
    constexpr float kOuter = 0.48f, kRoot = 0.36f, kHole = 0.15f;
    constexpr float kTip = 0.15f, kBase = 0.24f;  // half widths of a tooth, radians
    std::vector<float> angles, radii;
    for (int t = 0; t < kTeeth; ++t) {
        float mid = 2 * kPi * static_cast<float>(t) / kTeeth;
        float next = mid + 2 * kPi / kTeeth;
        // The tip is narrower than the base, so each tooth tapers outwards.
        for (auto [a, r] : {std::pair{mid - kBase, kRoot}, {mid - kTip, kOuter}, {mid + kTip, kOuter}, {mid + kBase, kRoot}})
            angles.push_back(a), radii.push_back(r);
        // Two extra points keep the gap between teeth on the root circle instead of a straight
        // chord. For the first tooth the gap runs from 0.24 to 0.545 radians, with points at about
        // 0.342 and 0.444.
        for (int i = 1; i < 3; ++i) {
            float a = mid + kBase + (next - kBase - mid - kBase) * static_cast<float>(i) / 3;
            angles.push_back(a), radii.push_back(kRoot);
        }
    }
    std::vector<Vec2> outer, inner;
    for (std::size_t i = 0; i < angles.size(); ++i) {
        outer.push_back(b.p(0.5f + std::cos(angles[i]) * radii[i], 0.5f + std::sin(angles[i]) * radii[i]));
        // Each hole point shares its angle and index with an outer point, so the band between the
        // two lists runs straight across and leaves the middle open.
        inner.push_back(b.p(0.5f + std::cos(angles[i]) * kHole, 0.5f + std::sin(angles[i]) * kHole));
    }
    b.paint.band(outer, inner, Paint::flat(c));
}

// An arc with an arrow head at its end, pointing the way the arc runs.
void arrowArc(const Box& b, float from, float to, Color c) {
    constexpr float kR = 0.3f, kWidth = 0.11f;
    Vec2 centre{0.5f, 0.54f};
    b.arc(centre.x, centre.y, kR, from, to, kWidth, c, false);
    // The head must follow the arc's direction: falling angles run anticlockwise on screen, which
    // flips the tangent.
    float sign = to < from ? -1.0f : 1.0f;
    Vec2 end{centre.x + std::cos(to) * kR, centre.y + std::sin(to) * kR};
    // The tangent of (cos, sin) is (-sin, cos). For a run from 195 down to -110 degrees this gives
    // about (-0.94, 0.34): left and slightly down.
    Vec2 dir{-std::sin(to) * sign, std::cos(to) * sign};
    Vec2 across{-dir.y, dir.x};
    constexpr float kLength = 0.2f, kHalf = 0.17f;
    // The head's base sits 0.02 behind the arc's end, so the two overlap and no seam shows.
    Vec2 back = end - dir * 0.02f, tip = end + dir * kLength;
    b.paint.polygon(b.pts({back + across * kHalf, tip, back - across * kHalf}), Paint::flat(c));
}

// The body ends at 0.66 and the lens starts at 0.7, leaving a gap between them. Also used in a
// smaller Box by the NoAds icon.
void camera(const Box& b, Color c) {
    b.roundRect(0.06f, 0.26f, 0.66f, 0.74f, 0.09f, c);
    b.fill({{0.7f, 0.5f}, {0.95f, 0.3f}, {0.95f, 0.7f}}, c);
}

// Stays in the left half of the square; the right half is for the sound waves or the mute cross.
void speaker(const Box& b, Color c) {
    b.fill({{0.08f, 0.36f}, {0.26f, 0.36f}, {0.5f, 0.14f}, {0.5f, 0.86f}, {0.26f, 0.64f}, {0.08f, 0.64f}}, c);
}

// Samples the well-known parametric heart curve. Its x spans -16 to 16 and its y about -12 to 17,
// so subtracting 2.5 centres it vertically and dividing by 34 leaves a small margin. The lower
// tip, y = 17, lands at 0.47 + 14.5 / 34, about 0.9.
void heart(const Box& b, Color c) {
    std::vector<Vec2> pts;
    constexpr int kSteps = 72;
    for (int i = 0; i < kSteps; ++i) {
        float t = 2 * kPi * static_cast<float>(i) / kSteps;
        float s = std::sin(t);
        float x = 16 * s * s * s;
        float y = -(13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t));
        pts.push_back(b.p(0.5f + x / 34, 0.47f + (y - 2.5f) / 34));
    }
    b.paint.polygon(pts, Paint::flat(c));
}

// A quadratic curve from a through the pull of c to b, `steps` segments.
void curve(std::vector<Vec2>& out, const Box& b, Vec2 a, Vec2 c, Vec2 e, int steps) {
    // Stops short of t = 1, so the end point is missing on purpose: the next curve starts there,
    // and a closed outline gets no doubled corner.
    for (int i = 0; i < steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps), u = 1 - t;
        out.push_back(b.p(u * u * a.x + 2 * u * t * c.x + t * t * e.x, u * u * a.y + 2 * u * t * c.y + t * t * e.y));
    }
}

// The two lids join into one closed outline of 32 points. A quadratic curve reaches only halfway
// to its control point, so a control at 0.08 puts the upper lid's top at 0.29.
void eye(const Box& b, Color c) {
    std::vector<Vec2> lids;
    curve(lids, b, {0.12f, 0.5f}, {0.5f, 0.08f}, {0.88f, 0.5f}, 16);
    curve(lids, b, {0.88f, 0.5f}, {0.5f, 0.92f}, {0.12f, 0.5f}, 16);
    b.paint.stroke(lids, b.len(0.08f), Paint::flat(c), true, false);
    b.disc(0.5f, 0.5f, 0.15f, c);
}

// The handles come first so that the bowl covers their inner ends. The bowl's outline goes along
// the rim to the right, then round the lower half of an ellipse back to the left, with its lowest
// point at 0.14 + 0.42 = 0.56. The stem starts at 0.5, inside the bowl, so they join without a
// gap.
void trophy(const Box& b, Color c) {
    b.arc(0.27f, 0.3f, 0.12f, 0.5f * kPi, 1.5f * kPi, 0.07f, c);
    b.arc(0.73f, 0.3f, 0.12f, -0.5f * kPi, 0.5f * kPi, 0.07f, c);
    std::vector<Vec2> bowl{b.p(0.23f, 0.12f), b.p(0.77f, 0.12f)};
    for (int i = 1; i < 16; ++i) {
        float t = kPi * static_cast<float>(i) / 16;
        bowl.push_back(b.p(0.5f + 0.27f * std::cos(t), 0.14f + 0.42f * std::sin(t)));
    }
    b.paint.polygon(bowl, Paint::flat(c));
    b.roundRect(0.45f, 0.5f, 0.55f, 0.76f, 0.0f, c);
    b.roundRect(0.32f, 0.74f, 0.68f, 0.84f, 0.03f, c);
    b.roundRect(0.25f, 0.84f, 0.75f, 0.93f, 0.03f, c);
}

// The ears are centred 0.37 from the middle, exactly on the edge of the face's disc, so half of
// each sticks out.
void baby(const Box& b, Color c) {
    Color detail = shade(c);
    b.disc(0.5f, 0.56f, 0.37f, c);
    b.disc(0.13f, 0.56f, 0.08f, c);
    b.disc(0.87f, 0.56f, 0.08f, c);
    // A curl of hair on top, the eyes and a smile.
    b.arc(0.46f, 0.16f, 0.08f, -0.2f * kPi, 1.1f * kPi, 0.06f, c);
    b.disc(0.37f, 0.52f, 0.05f, detail);
    b.disc(0.63f, 0.52f, 0.05f, detail);
    // With y down, 36 to 144 degrees passes through the bottom of the circle, which curves the
    // mouth into a smile.
    b.arc(0.5f, 0.62f, 0.12f, 0.2f * kPi, 0.8f * kPi, 0.05f, detail);
}

}  // namespace

// Draws nothing for no icon, an empty rectangle or a fully transparent colour.
void drawIcon(VectorPainter& paint, Icon icon, const PixelRect& r, Color c) {
    float side = std::min(r.width, r.height);
    if (icon == Icon::None || side <= 0 || c.a <= 0) return;
    // A 60 by 40 rectangle gives a side of 40, moved 10 pixels in from the left.
    Box b{paint, {r.x + (r.width - side) * 0.5f, r.y + (r.height - side) * 0.5f}, side};
    switch (icon) {
    case Icon::None: break;
    case Icon::Coin: coin(b, c); break;
    case Icon::Lock:
        shackle(b, 0.33f, 0.5f, c);
        lockBody(b, c);
        break;
    case Icon::Unlocked:
        // The arch is raised and its right leg stops at 0.33, above the body's top at 0.44, so the
        // shackle hangs open.
        shackle(b, 0.25f, 0.33f, c);
        lockBody(b, c);
        break;
    // A five-pointed star reaches further up than down, so its centre sits below the middle: it
    // spans about 0.06 to 0.93.
    case Icon::Star: paint.polygon(starPoints(b, 0.5f, 0.54f, 0.48f, 0.2f), Paint::flat(c)); break;
    case Icon::Check: b.line({{0.18f, 0.52f}, {0.41f, 0.75f}, {0.83f, 0.29f}}, 0.15f, c); break;
    case Icon::Cross:
        b.line({{0.24f, 0.24f}, {0.76f, 0.76f}}, 0.15f, c);
        b.line({{0.76f, 0.24f}, {0.24f, 0.76f}}, 0.15f, c);
        break;
    case Icon::Play: b.fill({{0.28f, 0.15f}, {0.87f, 0.5f}, {0.28f, 0.85f}}, c); break;
    case Icon::Pause:
        b.roundRect(0.22f, 0.18f, 0.42f, 0.82f, 0.05f, c);
        b.roundRect(0.58f, 0.18f, 0.78f, 0.82f, 0.05f, c);
        break;
    case Icon::Gear: gear(b, c); break;
    case Icon::Home:
        // The doorway is a notch in the outline, from 0.4 to 0.6 across, so the background shows
        // through it.
        b.fill({{0.5f, 0.08f}, {0.94f, 0.48f}, {0.82f, 0.48f}, {0.82f, 0.9f}, {0.6f, 0.9f}, {0.6f, 0.64f},
                {0.4f, 0.64f}, {0.4f, 0.9f}, {0.18f, 0.9f}, {0.18f, 0.48f}, {0.06f, 0.48f}},
               c);
        break;
    // From 195 down to -110 is a 305 degree sweep anticlockwise; the remaining 55 degrees leave
    // room for the arrow head.
    case Icon::Replay: arrowArc(b, 195 * kDeg, -110 * kDeg, c); break;
    case Icon::Next:
        b.fill({{0.1f, 0.42f}, {0.52f, 0.42f}, {0.52f, 0.18f}, {0.9f, 0.5f}, {0.52f, 0.82f}, {0.52f, 0.58f}, {0.1f, 0.58f}},
               c);
        break;
    case Icon::Back:
        // The same points as Next, flipped; change both lists together to keep the pair matching.
        paint.polygon(b.mirrored({{0.1f, 0.42f}, {0.52f, 0.42f}, {0.52f, 0.18f}, {0.9f, 0.5f}, {0.52f, 0.82f},
                                  {0.52f, 0.58f}, {0.1f, 0.58f}}),
                      Paint::flat(c));
        break;
    case Icon::Cart:
        b.line({{0.05f, 0.2f}, {0.17f, 0.2f}, {0.31f, 0.68f}, {0.84f, 0.68f}}, 0.08f, c);
        b.fill({{0.21f, 0.3f}, {0.94f, 0.3f}, {0.86f, 0.58f}, {0.28f, 0.58f}}, c);
        b.disc(0.37f, 0.83f, 0.075f, c);
        b.disc(0.78f, 0.83f, 0.075f, c);
        break;
    case Icon::Bag:
        // The handle is the upper half circle. Its ends at 0.36 are covered by the bag, which
        // starts at 0.34 and is drawn after it.
        b.arc(0.5f, 0.36f, 0.17f, kPi, 2 * kPi, 0.08f, c, false);
        b.roundRect(0.14f, 0.34f, 0.86f, 0.92f, 0.08f, c);
        break;
    case Icon::Gift:
        // The ribbon is the gap between the halves: the button shows through it.
        b.ring(0.37f, 0.19f, 0.085f, 0.07f, c);
        b.ring(0.63f, 0.19f, 0.085f, 0.07f, c);
        b.roundRect(0.06f, 0.3f, 0.45f, 0.46f, 0.03f, c);
        b.roundRect(0.55f, 0.3f, 0.94f, 0.46f, 0.03f, c);
        b.roundRect(0.12f, 0.5f, 0.45f, 0.92f, 0.03f, c);
        b.roundRect(0.55f, 0.5f, 0.88f, 0.92f, 0.03f, c);
        break;
    case Icon::Video: camera(b, c); break;
    case Icon::Sound:
        speaker(b, c);
        // Both waves are centred on the speaker's right edge, so they spread out from it.
        b.arc(0.5f, 0.5f, 0.18f, -45 * kDeg, 45 * kDeg, 0.08f, c);
        b.arc(0.5f, 0.5f, 0.34f, -50 * kDeg, 50 * kDeg, 0.08f, c);
        break;
    case Icon::Mute:
        speaker(b, c);
        b.line({{0.64f, 0.37f}, {0.9f, 0.63f}}, 0.08f, c);
        b.line({{0.9f, 0.37f}, {0.64f, 0.63f}}, 0.08f, c);
        break;
    case Icon::Calendar:
        paint.roundedFrame(b.rect(0.1f, 0.16f, 0.9f, 0.9f), b.len(0.09f), b.len(0.07f), Paint::flat(c));
        b.roundRect(0.1f, 0.16f, 0.9f, 0.38f, 0.09f, c);
        // The header is rounded at all four corners; the plain rectangle after it squares off the
        // lower two, where the header meets the page.
        paint.rect(b.rect(0.1f, 0.3f, 0.9f, 0.38f), c);
        b.roundRect(0.26f, 0.05f, 0.36f, 0.24f, 0.04f, c);
        b.roundRect(0.64f, 0.05f, 0.74f, 0.24f, 0.04f, c);
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col) {
                // Columns start at 0.22, 0.43 and 0.64 and are 0.14 wide, so the last ends at 0.78
                // and the margins match.
                float x = 0.22f + 0.21f * static_cast<float>(col), y = 0.48f + 0.2f * static_cast<float>(row);
                b.roundRect(x, y, x + 0.14f, y + 0.12f, 0.02f, c);
            }
        break;
    case Icon::Hand:
        // A finger pointing up over a fist, and two marks of the tap at its tip.
        b.arc(0.45f, 0.25f, 0.2f, 195 * kDeg, 245 * kDeg, 0.055f, c);
        b.arc(0.45f, 0.25f, 0.2f, 295 * kDeg, 345 * kDeg, 0.055f, c);
        // The radius is half the finger's width, which makes its tip a half circle. The knuckles,
        // fist and thumb overlap one another to form a single silhouette.
        b.roundRect(0.38f, 0.18f, 0.53f, 0.66f, 0.075f, c);
        b.roundRect(0.53f, 0.44f, 0.66f, 0.66f, 0.065f, c);
        b.roundRect(0.66f, 0.48f, 0.79f, 0.68f, 0.065f, c);
        b.roundRect(0.31f, 0.52f, 0.79f, 0.95f, 0.14f, c);
        b.line({{0.37f, 0.76f}, {0.22f, 0.6f}}, 0.13f, c);
        break;
    case Icon::Heart: heart(b, c); break;
    case Icon::Magnifier:
        b.ring(0.42f, 0.42f, 0.27f, 0.11f, c);
        b.line({{0.64f, 0.64f}, {0.88f, 0.88f}}, 0.15f, c);
        break;
    case Icon::Plus:
        b.line({{0.5f, 0.18f}, {0.5f, 0.82f}}, 0.15f, c);
        b.line({{0.18f, 0.5f}, {0.82f, 0.5f}}, 0.15f, c);
        break;
    case Icon::Clock:
        b.ring(0.5f, 0.5f, 0.4f, 0.09f, c);
        // Both hands are one stroke bent at the centre, so they join there.
        b.line({{0.5f, 0.26f}, {0.5f, 0.5f}, {0.67f, 0.6f}}, 0.08f, c);
        break;
    case Icon::Eye: eye(b, c); break;
    case Icon::Trophy: trophy(b, c); break;
    case Icon::Info:
        b.ring(0.5f, 0.5f, 0.42f, 0.09f, c);
        b.disc(0.5f, 0.3f, 0.065f, c);
        b.roundRect(0.445f, 0.42f, 0.555f, 0.75f, 0.04f, c);
        break;
    case Icon::Exit:
        // The doorway is open on the right; the arrow's shaft runs to 0.7, into the head that
        // starts at 0.66, so the two join.
        b.line({{0.5f, 0.14f}, {0.16f, 0.14f}, {0.16f, 0.86f}, {0.5f, 0.86f}}, 0.1f, c);
        b.line({{0.36f, 0.5f}, {0.7f, 0.5f}}, 0.1f, c);
        b.fill({{0.66f, 0.3f}, {0.93f, 0.5f}, {0.66f, 0.7f}}, c);
        break;
    case Icon::Menu:
        // Bars sit 0.25 apart, and a radius of half their 0.11 height rounds the ends fully.
        for (float y : {0.2f, 0.45f, 0.7f}) b.roundRect(0.14f, y, 0.86f, y + 0.11f, 0.055f, c);
        break;
    case Icon::Flag:
        b.line({{0.2f, 0.1f}, {0.2f, 0.92f}}, 0.08f, c);
        // The cloth starts at 0.24, the pole's right edge: its centre at 0.2 plus half its 0.08
        // width.
        b.fill({{0.24f, 0.13f}, {0.5f, 0.08f}, {0.86f, 0.17f}, {0.86f, 0.53f}, {0.5f, 0.45f}, {0.24f, 0.5f}}, c);
        break;
    case Icon::Lightning:
        b.fill({{0.6f, 0.04f}, {0.2f, 0.57f}, {0.46f, 0.57f}, {0.38f, 0.96f}, {0.8f, 0.4f}, {0.54f, 0.4f}, {0.66f, 0.04f}}, c);
        break;
    case Icon::Baby: baby(b, c); break;
    case Icon::StarOutline:
        // Smaller than the filled star: its mitred tips reach past the points.
        paint.stroke(starPoints(b, 0.5f, 0.55f, 0.4f, 0.18f), b.len(0.07f), Paint::flat(c), true, false);
        break;
    case Icon::NoAds:
        // A nested Box shrinks the whole camera into the middle 52 percent, from 0.24 to 0.76, so
        // it fits inside the ring.
        camera(Box{paint, b.p(0.24f, 0.24f), b.len(0.52f)}, c);
        b.ring(0.5f, 0.5f, 0.42f, 0.09f, c);
        // 0.297 is 0.42 times the cosine of 45 degrees, so the slash ends on the ring's circle.
        // Change it along with the ring's radius.
        b.line({{0.5f - 0.297f, 0.5f - 0.297f}, {0.5f + 0.297f, 0.5f + 0.297f}}, 0.09f, c);
        break;
    }
}

}  // namespace engine::gfx
