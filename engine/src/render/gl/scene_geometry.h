// The scene's shapes on the GPU, which the shadow and world passes both draw:
// the static shapes merged into batches (remade only when the statics change),
// the six shape meshes, and this frame's moving shapes as instances of those
// meshes, grouped by mesh and uploaded into one buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/render_world.h"
#include "render/gl/draw_batches.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_objects.h"
#include "render/gl/renderer.h"
#include "render/gl/shadow_frame.h"

namespace engine::gfx {

struct GpuBatch {
    GLuint vao = 0, vbo = 0;
    GLsizei count = 0;
    bool translucent = false;
    bool props = false;  // small props of one patch, bounded by centre and radius
    Vec3 centre;
    float radius = 0;
};

struct GpuShape {
    GLuint vao = 0, vbo = 0;
    GLsizei count = 0;
};

class SceneGeometry {
public:
    SceneGeometry() = default;
    ~SceneGeometry();
    SceneGeometry(const SceneGeometry&) = delete;
    SceneGeometry& operator=(const SceneGeometry&) = delete;

    // Uploads the shape meshes and makes the instance buffer.
    void setUp();
    // The view's statics (when they changed) and its moving shapes, for this frame.
    void update(const RenderView& view);

    const std::vector<GpuBatch>& batches() const { return batches_; }
    std::size_t groupCount() const { return groups_.size(); }
    // Where the static shapes lie, for the shadow map's reach.
    const Bounds& staticBounds() const { return staticBounds_; }

    // Draws each opaque or each see-through group of instances, with its
    // instance attributes pointed at its part of the buffer; the program in use
    // has its capsule switch at `capsuleUniform`, and `each` sets what else a
    // group needs just before it is drawn.
    template <class Each>
    void forGroups(bool translucent, GLint capsuleUniform, FrameStats& stats, Each each) const;

private:
    void rebuildBatches(const RenderView& view);
    void uploadInstances();

    std::array<GpuShape, 6> shapes_{};
    GLuint instanceVbo_ = 0;
    std::size_t instanceCapacity_ = 0;
    std::vector<GpuBatch> batches_;
    std::uint64_t batchRevision_ = 0;
    bool batchesBuilt_ = false;
    Bounds staticBounds_;
    std::vector<InstanceGroup> groups_;
    std::vector<ShapeInstance> instanceData_;
};

template <class Each>
void SceneGeometry::forGroups(bool translucent, GLint capsuleUniform, FrameStats& stats, Each each) const {
    std::size_t first = 0;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (const InstanceGroup& g : groups_) {
        std::size_t start = first;
        first += g.instances.size();
        if (g.translucent != translucent) continue;
        const GpuShape& s = shapes_[static_cast<std::size_t>(g.shape)];
        glBindVertexArray(s.vao);
        std::size_t base = start * sizeof(ShapeInstance);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(ShapeInstance),
                                  bufferOffset(base + offsetof(ShapeInstance, model) + c * 4 * sizeof(float)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(ShapeInstance),
                              bufferOffset(base + offsetof(ShapeInstance, color)));
        glUniform1i(capsuleUniform, g.shape == ShapeKind::Capsule);
        each(g);
        glDrawArraysInstanced(GL_TRIANGLES, 0, s.count, static_cast<GLsizei>(g.instances.size()));
        ++stats.drawCalls;
        stats.triangles += static_cast<std::size_t>(s.count) / 3 * g.instances.size();
    }
}

}  // namespace engine::gfx
