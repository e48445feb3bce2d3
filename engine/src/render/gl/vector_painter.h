// Filled and stroked shapes as plain coloured triangles for the widget mesh:
// polygons, rounded rectangles, discs, arcs and strokes, with soft shadows.
// Every edge is feathered: the solid shape stops half a pixel inside its true
// edge and a ring of triangles fades to nothing half a pixel outside it, which
// anti-aliases without a second draw call, a shader change or multisampling,
// and leaves an edge that falls on a pixel boundary exactly as sharp as before.
// Coordinates are window pixels, y down.
#pragma once

#include <span>
#include <vector>

#include "engine/math.h"
#include "engine/ui/rect_layout.h"
#include "render/gl/ui_vertex.h"

namespace engine::gfx {

// A colour that runs from `top` at y0 to `bottom` at y1 (flat when they match).
struct Paint {
    Color top, bottom;
    float y0 = 0, y1 = 0;

    static Paint flat(Color c) { return {c, c, 0, 0}; }
    static Paint vertical(Color top, Color bottom, float y0, float y1) { return {top, bottom, y0, y1}; }
    Color at(float y) const;
};

class VectorPainter {
public:
    VectorPainter(std::vector<UiVertex>& out, Vec2 white) : out_(out), white_(white) {}

    void triangle(Vec2 a, Vec2 b, Vec2 c, Color colour) { vertex(a, colour), vertex(b, colour), vertex(c, colour); }
    // An axis-aligned rectangle with hard edges (two triangles).
    void rect(const PixelRect& r, Color c);
    // A simple polygon, convex or not, wound either way.
    void polygon(std::span<const Vec2> points, const Paint& paint);
    // The area between two closed loops of the same number of points, point i
    // of one facing point i of the other (a ring, a gear around its hole).
    void band(std::span<const Vec2> outer, std::span<const Vec2> inner, const Paint& paint);
    // A line of the given width through the points; round caps put a disc on
    // each open end.
    void stroke(std::span<const Vec2> points, float width, const Paint& paint, bool closed = false,
                bool roundCaps = true);
    void disc(Vec2 centre, float radius, const Paint& paint);
    // A circle's outline, its width centred on the radius.
    void ring(Vec2 centre, float radius, float width, const Paint& paint);
    // Angles in radians, clockwise on screen from the positive x axis.
    void arc(Vec2 centre, float radius, float from, float to, float width, const Paint& paint, bool roundCaps = true);
    void roundedRect(const PixelRect& r, float radius, const Paint& paint);
    // An outline of the given width just inside a rounded rectangle.
    void roundedFrame(const PixelRect& r, float radius, float width, const Paint& paint);
    // A rounded rectangle whose edge fades out over `blur` pixels centred on it.
    // Without `solidMiddle` only the fading edge is drawn: a shadow whose middle
    // lies under an opaque panel need not fill it twice.
    void softRect(const PixelRect& r, float radius, float blur, Color c, bool solidMiddle = true);

    std::vector<UiVertex>& out() { return out_; }

private:
    void vertex(Vec2 p, Color c) { out_.push_back({p.x, p.y, white_.x, white_.y, c}); }
    // Triangles between two loops (or open lines) of the same length, in the
    // paint's colour times each line's alpha.
    void strip(std::span<const Vec2> a, float alphaA, std::span<const Vec2> b, float alphaB, const Paint& paint,
               bool closed);

    std::vector<UiVertex>& out_;
    Vec2 white_;
};

// The points of a rounded rectangle's outline grown by `grow` pixels (shrunk
// when negative), `perCorner` points on each corner, clockwise on screen from
// the top-left corner. Loops of one rectangle at different grows pair up point
// by point.
std::vector<Vec2> roundedRectLoop(const PixelRect& r, float radius, float grow, int perCorner);
// Points on each corner that keep a rounded corner of this radius smooth.
int cornerPoints(float radius);

// The loop moved outwards (or inwards when negative) by `distance` along its
// mitred normals.
std::vector<Vec2> offsetLoop(std::span<const Vec2> loop, float distance);

// Triangles of a simple polygon as index triples (ear clipping; the polygons
// are the icons' own, a few dozen points each).
std::vector<int> triangulate(std::span<const Vec2> polygon);

}  // namespace engine::gfx
