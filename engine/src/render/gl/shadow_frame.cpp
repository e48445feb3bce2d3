#include "render/gl/shadow_frame.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine::gfx {
namespace {

// The covered square grows in steps of this many world units, and its corner
// and depth range move in steps of kCornerStep: the map's frame holds still
// while the camera moves within a step, so the static shapes' depth drawn for
// it can be kept.
constexpr float kExtentStep = 4;
constexpr float kCornerStep = 2;

struct LightBasis {
    Vec3 right, up, along;
    Vec3 of(Vec3 p) const { return {dot(p, right), dot(p, up), dot(p, along)}; }
};

LightBasis basisFor(Vec3 direction) {
    LightBasis b;
    b.along = normalize(direction);
    // Any up that is not the light's own direction makes a basis.
    Vec3 ref = std::fabs(b.along.y) < 0.99f ? Vec3::up() : Vec3::forward();
    b.right = normalize(cross(ref, b.along));
    b.up = cross(b.along, b.right);
    return b;
}

}  // namespace

void Bounds::add(Vec3 p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void Bounds::add(const Bounds& b) {
    if (b.empty()) return;
    add(b.min);
    add(b.max);
}

void Bounds::addShape(const Mat4& m) {
    Vec3 c = m.translation();
    Vec3 half{0.5f * (std::fabs(m.m[0][0]) + std::fabs(m.m[1][0]) + std::fabs(m.m[2][0])),
              0.5f * (std::fabs(m.m[0][1]) + std::fabs(m.m[1][1]) + std::fabs(m.m[2][1])),
              0.5f * (std::fabs(m.m[0][2]) + std::fabs(m.m[1][2]) + std::fabs(m.m[2][2]))};
    if (!std::isfinite(c.x + c.y + c.z + half.x + half.y + half.z)) return;
    add(c - half);
    add(c + half);
}

Bounds shapeBounds(const std::vector<DrawItem>& items) {
    Bounds b;
    for (const DrawItem& d : items)
        if (d.color.a > 0) b.addShape(d.model);
    return b;
}

ShadowFrame fitShadow(const ViewCamera& camera, float aspect, Vec3 sunDirection, const Bounds& casters, int mapSize,
                      float maxDistance) {
    ShadowFrame out;
    if (casters.empty() || mapSize <= 0 || !(length(sunDirection) > 1e-6f) || !std::isfinite(aspect) || !(aspect > 0))
        return out;

    // The camera's settings as its projection uses them (bad numbers fall back
    // to the defaults there too).
    float fov = camera.fieldOfView, nearD = camera.nearPlane, farD = camera.farPlane;
    if (!(fov > 0 && fov < 180) || !(nearD > 0) || !(farD > nearD) || !std::isfinite(farD)) fov = 60, nearD = 0.1f, farD = 500;
    farD = std::min(farD, std::max(maxDistance, nearD * 2));

    const Mat4& v = camera.view;
    Vec3 right{v.m[0][0], v.m[1][0], v.m[2][0]}, up{v.m[0][1], v.m[1][1], v.m[2][1]};
    Vec3 forward{-v.m[0][2], -v.m[1][2], -v.m[2][2]};
    const float slope = std::tan(fov * kDegToRad * 0.5f);

    LightBasis light = basisFor(sunDirection);
    Bounds seen;  // the camera's slice of view, in light space
    for (float d : {nearD, farD}) {
        Vec3 mid = camera.position + forward * d;
        float h = d * slope, w = h * aspect;
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) seen.add(light.of(mid + right * (w * sx) + up * (h * sy)));
    }
    Bounds scene;  // every caster's box, in light space
    for (float x : {casters.min.x, casters.max.x})
        for (float y : {casters.min.y, casters.max.y})
            for (float z : {casters.min.z, casters.max.z}) scene.add(light.of({x, y, z}));

    // Only what is seen needs a shadow, and only where there is something to shade.
    float x0 = std::max(seen.min.x, scene.min.x), x1 = std::min(seen.max.x, scene.max.x);
    float y0 = std::max(seen.min.y, scene.min.y), y1 = std::min(seen.max.y, scene.max.y);
    if (!(x0 < x1) || !(y0 < y1)) return out;

    const float size = static_cast<float>(mapSize);
    float extent = std::max(x1 - x0, y1 - y0);
    // A corner step of room on either side, so snapping the corner never
    // uncovers an edge.
    extent = std::ceil((extent * (1 + 2 / size) + 2 * kCornerStep) / kExtentStep) * kExtentStep;
    const float texel = extent / size;
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    auto corner = [&](float c) {
        return std::floor(std::floor((c - extent * 0.5f) / kCornerStep) * kCornerStep / texel) * texel;
    };
    const float left = corner(cx), bottom = corner(cy);
    // A little depth beyond the casters, so none sits on the clipping planes,
    // in whole steps like the corner.
    const float pad = std::max(0.01f, (scene.max.z - scene.min.z) * 0.01f);
    const float zNear = std::floor((scene.min.z - pad) / kCornerStep) * kCornerStep;
    const float zFar = std::ceil((scene.max.z + pad) / kCornerStep) * kCornerStep;

    // Rows of the light's view scaled into -1..1 on each axis.
    const float sx = 2 / extent, sy = 2 / extent, sz = 2 / (zFar - zNear);
    Mat4 m;
    const std::array<Vec3, 3> rows = {light.right * sx, light.up * sy, light.along * sz};
    const std::array<float, 3> shift = {-left * sx - 1, -bottom * sy - 1, -zNear * sz - 1};
    for (int r = 0; r < 3; ++r) {
        m.m[0][r] = rows[static_cast<std::size_t>(r)].x;
        m.m[1][r] = rows[static_cast<std::size_t>(r)].y;
        m.m[2][r] = rows[static_cast<std::size_t>(r)].z;
        m.m[3][r] = shift[static_cast<std::size_t>(r)];
    }
    out.lightViewProjection = m;
    Mat4 bias = Mat4::trs({0.5f, 0.5f, 0.5f}, Quat::identity(), {0.5f, 0.5f, 0.5f});
    out.textureMatrix = bias * m;
    out.texel = texel;
    out.casts = true;
    return out;
}

std::vector<TexelRect> casterRects(const ShadowFrame& frame, int mapSize, const std::vector<DrawItem>& dynamics,
                                   std::size_t most) {
    std::vector<TexelRect> out;
    if (!frame.casts || mapSize <= 0) return out;
    constexpr int kRoom = 2;
    const float size = static_cast<float>(mapSize);
    for (const DrawItem& d : dynamics) {
        if (d.color.a < 1) continue;
        Bounds box;
        box.addShape(d.model);
        if (box.empty()) continue;
        float x0 = size, y0 = size, x1 = 0, y1 = 0;
        for (float x : {box.min.x, box.max.x})
            for (float y : {box.min.y, box.max.y})
                for (float z : {box.min.z, box.max.z}) {
                    Vec3 p = frame.lightViewProjection.transformPoint({x, y, z});
                    float u = (p.x * 0.5f + 0.5f) * size, v = (p.y * 0.5f + 0.5f) * size;
                    x0 = std::min(x0, u), x1 = std::max(x1, u), y0 = std::min(y0, v), y1 = std::max(y1, v);
                }
        auto texel = [&](float t, int shift) {
            return std::clamp(static_cast<int>(shift < 0 ? std::floor(t) : std::ceil(t)) + shift, 0, mapSize);
        };
        TexelRect r{texel(x0, -kRoom), texel(y0, -kRoom), texel(x1, kRoom), texel(y1, kRoom)};
        if (r.x0 < r.x1 && r.y0 < r.y1) out.push_back(r);
    }
    if (out.size() > most) {
        TexelRect all = out[0];
        for (const TexelRect& r : out)
            all = {std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1), std::max(all.y1, r.y1)};
        out.assign(1, all);
    }
    return out;
}

std::size_t castingSun(const RenderView& view) {
    std::size_t best = 0;
    float bright = -1;
    for (std::size_t i = 0; i < view.sunLights.size(); ++i) {
        const Color& c = view.sunLights[i].color;
        if (float b = c.r + c.g + c.b; b > bright) bright = b, best = i;
    }
    return best;
}

}  // namespace engine::gfx
