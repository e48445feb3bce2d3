// Uploading the scene's shapes: the static batches, the shape meshes and the
// instances of the moving shapes.
#include "render/gl/scene_geometry.h"

#include <algorithm>

#include "render/gl/shape_mesh.h"

namespace engine::gfx {

// Puts scene shapes into GL buffers in two ways: unmoving shapes as merged batches kept across
// frames, moving ones as per-instance data laid end to end in one shared buffer. setUp() must run
// once before the first update(), which then refreshes both for a frame before forGroups() draws
// from them. The GPU structs hold bare GL names, so they are deleted by hand here, with the
// context still current.
SceneGeometry::~SceneGeometry() {
    for (GpuBatch& b : batches_) glDeleteBuffers(1, &b.vbo), glDeleteVertexArrays(1, &b.vao);
    for (GpuShape& s : shapes_) glDeleteBuffers(1, &s.vbo), glDeleteVertexArrays(1, &s.vao);
    glDeleteBuffers(1, &instanceVbo_);
}

void SceneGeometry::setUp() {
    glGenBuffers(1, &instanceVbo_);
    // The index doubles as the ShapeKind value, and forGroups() looks meshes up the same way, so
    // the enum must number its shapes from 0 without gaps.
    for (std::size_t k = 0; k < shapes_.size(); ++k) {
        const ShapeMesh& mesh = shapeMesh(static_cast<ShapeKind>(k));
        GpuShape& s = shapes_[k];
        s.count = static_cast<GLsizei>(mesh.vertices.size());
        makeVertexArray(s.vao, s.vbo, mesh.vertices.data(), mesh.vertices.size() * sizeof(ShapeVertex),
                        sizeof(ShapeVertex),
                        {{0, 3, offsetof(ShapeVertex, position)},
                         {1, 1, offsetof(ShapeVertex, capShift)},
                         {2, 3, offsetof(ShapeVertex, normal)}});
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        // Slots 3 to 6 take the model matrix's columns and 7 the colour, advancing once per
        // instance. Their pointers are left to forGroups(), since they depend on where a group
        // starts.
        for (GLuint a = 3; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }
    glBindVertexArray(0);
}

void SceneGeometry::update(const RenderView& view) {
    // The flag is needed because batchRevision_ starts at 0, which a first view could also carry.
    if (!batchesBuilt_ || batchRevision_ != view.staticRevision) rebuildBatches(view);
    groupInstances(view.dynamics, groups_);
    uploadInstances();
}

void SceneGeometry::rebuildBatches(const RenderView& view) {
    for (GpuBatch& b : batches_) glDeleteBuffers(1, &b.vbo), glDeleteVertexArrays(1, &b.vao);
    batches_.clear();
    for (const StaticBatch& sb : buildStaticBatches(view.statics)) {
        GpuBatch b;
        b.translucent = sb.translucent;
        b.props = sb.props;
        b.centre = sb.centre;
        b.radius = sb.radius;
        b.count = static_cast<GLsizei>(sb.vertices.size());
        makeVertexArray(b.vao, b.vbo, sb.vertices.data(), sb.vertices.size() * sizeof(BatchVertex),
                        sizeof(BatchVertex),
                        {{0, 3, offsetof(BatchVertex, position)},
                         {1, 3, offsetof(BatchVertex, normal)},
                         {2, 4, offsetof(BatchVertex, color)},
                         {3, 1, offsetof(BatchVertex, owner)}});
        batches_.push_back(b);
    }
    glBindVertexArray(0);
    staticBounds_ = shapeBounds(view.statics);
    batchRevision_ = view.staticRevision;
    batchesBuilt_ = true;
}

void SceneGeometry::uploadInstances() {
    instanceData_.clear();
    // forGroups() finds each group's start by summing the sizes before it, so this order must stay
    // that of groups_.
    for (const InstanceGroup& g : groups_) instanceData_.insert(instanceData_.end(), g.instances.begin(), g.instances.end());
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    std::size_t bytes = instanceData_.size() * sizeof(ShapeInstance);
    if (bytes > instanceCapacity_) {
        // At least doubles, so slow growth seldom reallocates: from 1000 bytes, a need of 1200
        // gives 2000, and 5000 gives 5000.
        instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceData_.data());
}

}  // namespace engine::gfx
