// Where the sun's shadow map lies this frame. The map is an orthographic view
// along the sun's direction that covers the part of the scene the camera sees
// (up to maxDistance ahead of it, or its far plane when that is nearer) and
// reaches back towards the sun to every shape that could cast into it.
//
// Shadow edges must not crawl while the camera follows the player: the covered
// square grows in whole steps and its corner moves in whole steps of a couple
// of metres, rounded to whole texels, so the map holds still while the camera
// moves a little and shifts by exact texels when it moves on: the same shapes
// land on the same texels, and the static shapes' depth drawn for one frame
// serves every frame until the map moves.
// Pure CPU work, no GL.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "engine/render/render_world.h"

namespace engine::gfx {

// An axis-aligned box in world space; empty until something is added.
struct Bounds {
    Vec3 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec3 max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};

    bool empty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }
    void add(Vec3 p);
    void add(const Bounds& b);
    // The unit shape [-0.5, 0.5]^3 placed by model.
    void addShape(const Mat4& model);
};

// Every visible shape of the list (fully transparent ones cast nothing).
Bounds shapeBounds(const std::vector<DrawItem>& items);

struct ShadowFrame {
    bool casts = false;        // false: nothing to shadow (no sun, nothing in view)
    Mat4 lightViewProjection;  // world to the map's clip space (-1..1)
    Mat4 textureMatrix;        // world to map texture coordinates and depth (0..1)
    float texel = 0;           // world size of one map texel
};

inline constexpr int kShadowMapSize = 1024;  // when a quality level names none
inline constexpr float kShadowDistance = 40;

// Texels of a map, x0 <= x < x1 and y0 <= y < y1.
struct TexelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Where the opaque moving shapes land on a map of this frame and size, a rect
// each with a couple of texels of room: what has to be restored from the
// static shapes' depth before they are drawn again elsewhere. More than `most`
// of them make one rect around all.
std::vector<TexelRect> casterRects(const ShadowFrame& frame, int mapSize, const std::vector<DrawItem>& dynamics,
                                   std::size_t most = 16);

// The sun that casts: the brightest of the view's suns (its index; 0 when
// there is none). The lit shaders get it first.
std::size_t castingSun(const RenderView& view);

ShadowFrame fitShadow(const ViewCamera& camera, float aspect, Vec3 sunDirection, const Bounds& casters,
                      int mapSize = kShadowMapSize, float maxDistance = kShadowDistance);

}  // namespace engine::gfx
