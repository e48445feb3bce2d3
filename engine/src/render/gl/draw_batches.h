// How the scene's shapes become few draw calls. Software rasterisers are bound
// by draw calls, so
//   static shapes are baked, in world space, into a handful of big vertex
//   batches that stay on the GPU until the render world's static revision moves;
//   moving shapes are drawn instanced, one call per kind of shape.
// Opaque groups come first, translucent ones after (they blend over what is
// drawn); fully transparent shapes are left out. Mirrored shapes (a negative
// scale) turn their triangles inside out, so they are kept apart and drawn with
// the winding flipped.
// Pure CPU work, no GL: the renderer uploads what these return.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/render/render_world.h"

namespace engine::gfx {

struct BatchVertex {
    Vec3 position;  // world space
    Vec3 normal;    // world space, unit length
    Color color;
    float owner = 0;  // the DrawItem's owner: the world pass leaves out the shapes that fade
};

struct StaticBatch {
    bool translucent = false;
    std::vector<BatchVertex> vertices;  // three per triangle, counter-clockwise
    // Small props are batched by the patch of floor they stand on, so a
    // patch far from the camera can be left out; centre and radius bound it.
    bool props = false;
    Vec3 centre;
    float radius = 0;
};

// Opaque shapes whose largest face is at most this many square metres are
// props, and those within one square of kPropPatch metres share a batch.
inline constexpr float kPropFace = 0.5f;
inline constexpr float kPropPatch = 8;

// Batches never grow past maxVertices, so one upload stays a sane size.
inline constexpr std::size_t kBatchVertexLimit = 1 << 18;

std::vector<StaticBatch> buildStaticBatches(const std::vector<DrawItem>& statics,
                                            std::size_t maxVertices = kBatchVertexLimit);

struct ShapeInstance {
    Mat4 model;
    Color color;
};

struct InstanceGroup {
    ShapeKind shape = ShapeKind::Box;
    bool translucent = false;
    bool mirrored = false;
    std::vector<ShapeInstance> instances;
};

// The groups in draw order. `into` is reused from frame to frame to keep the
// per-frame allocations down.
void groupInstances(const std::vector<DrawItem>& dynamics, std::vector<InstanceGroup>& into);

// True when the matrix turns left-handed (negative determinant of its 3x3 part).
bool isMirrored(const Mat4& m);

}  // namespace engine::gfx
