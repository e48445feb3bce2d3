#include "render/gl/vector_painter.h"

#include <algorithm>
#include <cmath>

namespace engine::gfx {
namespace {

// Half the width of the fade at every edge: one pixel in all.
constexpr float kFeather = 0.5f;

Vec2 normalized(Vec2 v) {
    float len = std::sqrt(v.x * v.x + v.y * v.y);
    return len > 1e-6f ? Vec2{v.x / len, v.y / len} : Vec2{0, 0};
}
float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

float signedArea(std::span<const Vec2> loop) {
    float sum = 0;
    for (std::size_t i = 0; i < loop.size(); ++i) sum += cross(loop[i], loop[(i + 1) % loop.size()]);
    return sum * 0.5f;
}

// Unit normals of each edge, pointing out of the loop (or to the left of an
// open line's direction of travel, y down).
std::vector<Vec2> edgeNormals(std::span<const Vec2> pts, bool closed, float side) {
    std::size_t n = pts.size(), edges = closed ? n : n - 1;
    std::vector<Vec2> normals(edges);
    Vec2 last{0, 0};
    for (std::size_t i = 0; i < edges; ++i) {
        Vec2 e = normalized(pts[(i + 1) % n] - pts[i]);
        // A repeated point has no direction of its own: it borrows its neighbour's.
        Vec2 nrm = e.x == 0 && e.y == 0 ? last : Vec2{e.y * side, -e.x * side};
        normals[i] = nrm;
        last = nrm;
    }
    // Leading repeats take the first real normal.
    for (std::size_t i = edges; i-- > 0;)
        if (normals[i].x == 0 && normals[i].y == 0 && i + 1 < edges) normals[i] = normals[i + 1];
    return normals;
}

// The direction and length that moves point i by one unit from both of its edges.
Vec2 miter(Vec2 before, Vec2 after) {
    Vec2 m = normalized(before + after);
    if (m.x == 0 && m.y == 0) return before;
    // Sharp tips would spike far past the shape; their feather is clipped short.
    float c = std::max(dot(m, before), 0.34f);
    return m * (1 / c);
}

std::vector<Vec2> pointNormals(std::span<const Vec2> pts, bool closed, float side) {
    std::vector<Vec2> edge = edgeNormals(pts, closed, side);
    std::size_t n = pts.size();
    std::vector<Vec2> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!closed && i == 0) out[i] = edge.front();
        else if (!closed && i == n - 1) out[i] = edge.back();
        else out[i] = miter(edge[(i + edge.size() - 1) % edge.size()], edge[i % edge.size()]);
    }
    return out;
}

std::vector<Vec2> moved(std::span<const Vec2> pts, const std::vector<Vec2>& normals, float d) {
    std::vector<Vec2> out(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) out[i] = pts[i] + normals[i] * d;
    return out;
}

// Segments enough that no chord strays more than a quarter pixel from the
// arc: smooth at any size without spending triangles on small circles, which
// a software renderer feels first (it sets up each triangle on one thread).
int arcSteps(float radius, float sweep) {
    constexpr float kTolerance = 0.25f;
    float r = std::clamp(radius, kTolerance, 1e6f);
    float step = 2 * std::acos(std::max(1 - kTolerance / r, -1.0f));
    float n = std::ceil(std::abs(sweep) / std::max(step, 1e-3f));
    // Compared before converting: an endless or undefined size is no count.
    if (!(n > 3)) return 3;
    return n < 128 ? static_cast<int>(n) : 128;
}

int circleSteps(float radius) { return std::max(arcSteps(radius, 2 * kPi), 8); }

// n points around a circle, from the positive x axis.
std::vector<Vec2> circleLoop(Vec2 c, float r, int n) {
    std::vector<Vec2> pts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        pts[static_cast<std::size_t>(i)] = {c.x + std::cos(a) * r, c.y + std::sin(a) * r};
    }
    return pts;
}

}  // namespace

Color Paint::at(float y) const {
    if (top == bottom || y1 <= y0) return top;
    float t = std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f);
    return {top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
            top.a + (bottom.a - top.a) * t};
}

int cornerPoints(float radius) {
    if (!(radius > 0)) return 2;
    return std::clamp(arcSteps(radius, 0.5f * kPi) + 1, 3, 24);
}

std::vector<Vec2> roundedRectLoop(const PixelRect& r, float radius, float grow, int perCorner) {
    float x0 = r.x - grow, y0 = r.y - grow, x1 = r.x + r.width + grow, y1 = r.y + r.height + grow;
    // A rectangle shrunk past nothing is a line or a point, never inside out.
    if (x1 < x0) x0 = x1 = (x0 + x1) * 0.5f;
    if (y1 < y0) y0 = y1 = (y0 + y1) * 0.5f;
    float rad = std::clamp(radius + grow, 0.0f, std::min(x1 - x0, y1 - y0) * 0.5f);
    struct Corner {
        float cx, cy, start;
    };
    const Corner corners[4] = {{x0 + rad, y0 + rad, kPi},
                               {x1 - rad, y0 + rad, 1.5f * kPi},
                               {x1 - rad, y1 - rad, 0},
                               {x0 + rad, y1 - rad, 0.5f * kPi}};
    std::vector<Vec2> pts;
    pts.reserve(static_cast<std::size_t>(perCorner) * 4);
    for (const Corner& c : corners)
        for (int i = 0; i < perCorner; ++i) {
            float a = c.start + 0.5f * kPi * static_cast<float>(i) / static_cast<float>(perCorner - 1);
            pts.push_back({c.cx + std::cos(a) * rad, c.cy + std::sin(a) * rad});
        }
    return pts;
}

std::vector<Vec2> offsetLoop(std::span<const Vec2> loop, float distance) {
    if (loop.size() < 3) return {loop.begin(), loop.end()};
    float side = signedArea(loop) >= 0 ? 1.0f : -1.0f;
    return moved(loop, pointNormals(loop, true, side), distance);
}

std::vector<int> triangulate(std::span<const Vec2> poly) {
    std::vector<int> tris;
    int n = static_cast<int>(poly.size());
    if (n < 3) return tris;
    std::vector<int> idx(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) idx[static_cast<std::size_t>(i)] = i;
    float orient = signedArea(poly) >= 0 ? 1.0f : -1.0f;
    auto at = [&](int i) { return poly[static_cast<std::size_t>(i)]; };
    // A point on the ear's edge blocks it too: cutting an ear whose edge runs
    // along the outline (the eaves of a roof) would cover what lies outside.
    auto blocks = [&](Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
        if (p == a || p == b || p == c) return false;
        float d1 = cross(b - a, p - a) * orient, d2 = cross(c - b, p - b) * orient, d3 = cross(a - c, p - c) * orient;
        return d1 >= 0 && d2 >= 0 && d3 >= 0;
    };
    int guard = n * n + 8;
    while (idx.size() > 3 && guard-- > 0) {
        bool clipped = false;
        int m = static_cast<int>(idx.size());
        for (int i = 0; i < m; ++i) {
            int ia = idx[static_cast<std::size_t>((i + m - 1) % m)], ib = idx[static_cast<std::size_t>(i)],
                ic = idx[static_cast<std::size_t>((i + 1) % m)];
            Vec2 a = at(ia), b = at(ib), c = at(ic);
            float turn = cross(b - a, c - b) * orient;
            if (turn < 0) continue;  // a reflex corner is no ear
            bool empty = true;
            for (int j : idx)
                if (j != ia && j != ib && j != ic && blocks(at(j), a, b, c)) {
                    empty = false;
                    break;
                }
            if (!empty) continue;
            if (turn > 1e-9f) tris.insert(tris.end(), {ia, ib, ic});
            idx.erase(idx.begin() + i);
            clipped = true;
            break;
        }
        // Only a polygon that crosses itself leaves no ear: the rest is fanned.
        if (!clipped) break;
    }
    for (std::size_t i = 1; i + 1 < idx.size(); ++i) tris.insert(tris.end(), {idx[0], idx[i], idx[i + 1]});
    return tris;
}

void VectorPainter::rect(const PixelRect& r, Color c) {
    if (c.a <= 0 || r.width <= 0 || r.height <= 0) return;
    Vec2 a{r.x, r.y}, b{r.x + r.width, r.y}, d{r.x + r.width, r.y + r.height}, e{r.x, r.y + r.height};
    vertex(a, c), vertex(b, c), vertex(d, c);
    vertex(a, c), vertex(d, c), vertex(e, c);
}

void VectorPainter::strip(std::span<const Vec2> a, float alphaA, std::span<const Vec2> b, float alphaB,
                          const Paint& paint, bool closed) {
    std::size_t n = std::min(a.size(), b.size());
    if (n < 2) return;
    auto col = [&](Vec2 p, float alpha) {
        Color c = paint.at(p.y);
        c.a *= alpha;
        return c;
    };
    std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        std::size_t j = (i + 1) % n;
        vertex(a[i], col(a[i], alphaA)), vertex(a[j], col(a[j], alphaA)), vertex(b[j], col(b[j], alphaB));
        vertex(a[i], col(a[i], alphaA)), vertex(b[j], col(b[j], alphaB)), vertex(b[i], col(b[i], alphaB));
    }
}

void VectorPainter::polygon(std::span<const Vec2> points, const Paint& paint) {
    if (points.size() < 3 || (paint.top.a <= 0 && paint.bottom.a <= 0)) return;
    float side = signedArea(points) >= 0 ? 1.0f : -1.0f;
    std::vector<Vec2> normals = pointNormals(points, true, side);
    std::vector<Vec2> inner = moved(points, normals, -kFeather), outer = moved(points, normals, kFeather);
    // The outline's own triangulation serves the inset copy: they differ by a
    // fraction of a pixel, too little to turn any corner round.
    for (int i : triangulate(points)) {
        Vec2 p = inner[static_cast<std::size_t>(i)];
        vertex(p, paint.at(p.y));
    }
    strip(inner, 1, outer, 0, paint, true);
}

void VectorPainter::band(std::span<const Vec2> outerLoop, std::span<const Vec2> innerLoop, const Paint& paint) {
    if (outerLoop.size() < 3 || outerLoop.size() != innerLoop.size()) return;
    std::vector<Vec2> o0 = offsetLoop(outerLoop, kFeather), o1 = offsetLoop(outerLoop, -kFeather);
    std::vector<Vec2> i0 = offsetLoop(innerLoop, kFeather), i1 = offsetLoop(innerLoop, -kFeather);
    strip(o0, 0, o1, 1, paint, true);
    strip(o1, 1, i0, 1, paint, true);
    strip(i0, 1, i1, 0, paint, true);
}

void VectorPainter::stroke(std::span<const Vec2> points, float width, const Paint& paint, bool closed,
                           bool roundCaps) {
    if (points.size() < 2 || width <= 0) return;
    Paint p = paint;
    // A line thinner than a pixel is drawn a pixel wide and fainter instead.
    if (width < 1) p.top.a *= width, p.bottom.a *= width, width = 1;
    float half = width * 0.5f, core = std::max(half - kFeather, 0.0f);
    std::vector<Vec2> normals = pointNormals(points, closed, 1);
    std::vector<Vec2> l0 = moved(points, normals, half + kFeather), l1 = moved(points, normals, core);
    std::vector<Vec2> r1 = moved(points, normals, -core), r0 = moved(points, normals, -half - kFeather);
    strip(l0, 0, l1, 1, p, closed);
    strip(l1, 1, r1, 1, p, closed);
    strip(r1, 1, r0, 0, p, closed);
    if (roundCaps && !closed) {
        disc(points.front(), half, p);
        disc(points.back(), half, p);
    }
}

void VectorPainter::disc(Vec2 centre, float radius, const Paint& paint) {
    if (radius <= 0) return;
    // One count for both loops, so the fading ring pairs its points up.
    int n = circleSteps(radius);
    std::vector<Vec2> outer = circleLoop(centre, radius + kFeather, n);
    std::vector<Vec2> inner = circleLoop(centre, std::max(radius - kFeather, 0.0f), n);
    // Smaller than a pixel: fainter rather than gone.
    Paint p = paint;
    if (radius < kFeather) p.top.a *= radius / kFeather, p.bottom.a *= radius / kFeather;
    Color mid = p.at(centre.y);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const Vec2 &a = inner[i], &b = inner[(i + 1) % inner.size()];
        vertex(centre, mid), vertex(a, p.at(a.y)), vertex(b, p.at(b.y));
    }
    strip(inner, 1, outer, 0, p, true);
}

void VectorPainter::ring(Vec2 centre, float radius, float width, const Paint& paint) {
    stroke(circleLoop(centre, radius, circleSteps(radius + width * 0.5f)), width, paint, true, false);
}

void VectorPainter::arc(Vec2 centre, float radius, float from, float to, float width, const Paint& paint,
                        bool roundCaps) {
    int n = arcSteps(radius + width * 0.5f, to - from);
    std::vector<Vec2> pts(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(n);
        pts[static_cast<std::size_t>(i)] = {centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius};
    }
    stroke(pts, width, paint, false, roundCaps);
}

void VectorPainter::roundedRect(const PixelRect& r, float radius, const Paint& paint) {
    if (r.width <= 0 || r.height <= 0) return;
    int k = cornerPoints(radius);
    std::vector<Vec2> inner = roundedRectLoop(r, radius, -kFeather, k), outer = roundedRectLoop(r, radius, kFeather, k);
    Vec2 mid = r.center();
    Color c = paint.at(mid.y);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const Vec2 &a = inner[i], &b = inner[(i + 1) % inner.size()];
        vertex(mid, c), vertex(a, paint.at(a.y)), vertex(b, paint.at(b.y));
    }
    strip(inner, 1, outer, 0, paint, true);
}

void VectorPainter::roundedFrame(const PixelRect& r, float radius, float width, const Paint& paint) {
    if (r.width <= 0 || r.height <= 0 || width <= 0) return;
    width = std::min(width, std::min(r.width, r.height) * 0.5f);
    int k = cornerPoints(radius);
    std::vector<Vec2> o0 = roundedRectLoop(r, radius, kFeather, k), o1 = roundedRectLoop(r, radius, -kFeather, k);
    std::vector<Vec2> i0 = roundedRectLoop(r, radius, -width + kFeather, k);
    std::vector<Vec2> i1 = roundedRectLoop(r, radius, -width - kFeather, k);
    strip(o0, 0, o1, 1, paint, true);
    strip(o1, 1, i0, 1, paint, true);
    strip(i0, 1, i1, 0, paint, true);
}

void VectorPainter::softRect(const PixelRect& r, float radius, float blur, Color c, bool solidMiddle) {
    if (c.a <= 0 || r.width <= 0 || r.height <= 0) return;
    blur = std::max(blur, 2 * kFeather);
    int k = cornerPoints(radius + blur * 0.5f);
    Paint p = Paint::flat(c);
    // Three loops give the fall-off an S shape, closer to a blur than a ramp.
    std::vector<Vec2> in = roundedRectLoop(r, radius, -blur * 0.5f, k), mid = roundedRectLoop(r, radius, 0, k);
    std::vector<Vec2> far = roundedRectLoop(r, radius, blur * 0.5f, k);
    Vec2 centre = r.center();
    if (solidMiddle)
        for (std::size_t i = 0; i < in.size(); ++i) vertex(centre, c), vertex(in[i], c), vertex(in[(i + 1) % in.size()], c);
    strip(in, 1, mid, 0.45f, p, true);
    strip(mid, 0.45f, far, 0, p, true);
}

}  // namespace engine::gfx
