// Drawing the sun's shadow map.
#include "render/gl/shadow_pass.h"

#include <cstring>
#include <string>

#include "render/gl/gl_objects.h"
#include "render/gl/shader_sources.h"

namespace engine::gfx {

// The deletes need the GL context still current. Names that were never made are 0, which GL
// ignores.
ShadowPass::~ShadowPass() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &map_);
    glDeleteFramebuffers(1, &staticFbo_);
    glDeleteTextures(1, &staticMap_);
    staticDepth_.release();
    instancedDepth_.release();
}

// Must run before draw(). Both framebuffers stay without an attachment until fitMap() makes the
// textures.
void ShadowPass::setUp() {
    using namespace glsl;
    staticDepth_ = linkProgram({kVersion, kStaticDepthVertex}, {kVersion, kDepthFragment}, "static shadow");
    instancedDepth_ = linkProgram({kVersion, kInstancePlacement, kInstancedDepthVertex}, {kVersion, kDepthFragment},
                                  "instanced shadow");

    glGenFramebuffers(1, &fbo_);
    glGenFramebuffers(1, &staticFbo_);
}

namespace {

void makeDepthMap(GLuint fbo, GLuint& map, int size) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glDeleteTextures(1, &map);
    glGenTextures(1, &map);
    glBindTexture(GL_TEXTURE_2D, map);
    // 16 bits hold a millimetre over 60 m of depth and halve what every lookup reads.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    // A lookup returns the result of comparing its reference depth with the stored one, not the
    // depth itself: 1 where the reference is no farther, 0 behind a caster.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map, 0);
    // The framebuffer has depth alone, so its colour outputs are switched off.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw GfxError("the shadow map cannot be drawn into (framebuffer status " + std::to_string(status) + ")");
}

}  // namespace

// The map is made again when a level asks for another size; its filtering is
// only a sampler setting.
void ShadowPass::fitMap(int size, bool soft) {
    // mapSize_ is set only once both maps are made, so a throw from makeDepthMap() leaves the old
    // size and the next draw tries again.
    if (size != mapSize_) {
        makeDepthMap(fbo_, map_, size);
        makeDepthMap(staticFbo_, staticMap_, size);
        mapSize_ = size;
        // New textures have GL's default filter, which expects mipmaps. Making soft_ differ forces
        // the block below to set the filter.
        soft_ = !soft;
        // The new static map holds no depth yet, and the old rects count texels of the old size.
        staticsDrawn_ = false;
        dirty_.clear();
    }
    if (soft != soft_) {
        // Linear filtering of a comparing sampler blends four answers: soft edges.
        for (GLuint m : {map_, staticMap_}) {
            glBindTexture(GL_TEXTURE_2D, m);
            textureParameters(soft ? GL_LINEAR : GL_NEAREST);
        }
        soft_ = soft;
    }
}

// Both faces go in (a plane casts too), pushed back a little so lit faces do
// not shadow themselves.
void ShadowPass::draw(const SceneGeometry& geometry, const RenderView& view, float aspect,
                      const QualitySettings& quality, FrameStats& stats) {
    // Cleared first, so that frame() reports no shadow after any early return. The maps and dirty_
    // are kept and still match each other when shadows come back.
    frame_ = {};
    if (view.sunLights.empty() || !quality.shadows) return;
    Bounds casters = geometry.staticBounds();
    for (const DrawItem& d : view.dynamics)
        if (d.color.a >= 1) casters.addShape(d.model);
    const int size = quality.shadowMapSize > 0 ? quality.shadowMapSize : kShadowMapSize;
    frame_ = fitShadow(view.camera, aspect, view.sunLights[castingSun(view)].direction, casters, size);
    if (!frame_.casts) return;
    fitMap(size, quality.softShadows);

    // Bodies that move cast each frame; the static shapes only when the map
    // moved or they changed.
    const bool frameMoved = std::memcmp(&staticsFrame_, &frame_.lightViewProjection, sizeof(Mat4)) != 0;
    // An exact byte comparison works because fitShadow() rounds its frame: on a 1024 map, visible
    // extents of 13 and 15 units both become a square of 20.
    if (!staticsDrawn_ || staticsRevision_ != view.staticRevision || frameMoved) {
        begin(staticFbo_, size);
        drawStatics(geometry, stats);
        staticsDrawn_ = true;
        staticsRevision_ = view.staticRevision;
        staticsFrame_ = frame_.lightViewProjection;
        mapStale_ = true;
    }
    glDepthMask(GL_TRUE);
    // The rects left from the last drawn frame are still valid here, since a moved frame takes the
    // full copy instead.
    if (mapStale_) copyStatics({0, 0, size, size});
    else
        for (const TexelRect& r : dirty_) copyStatics(r);
    mapStale_ = false;
    // Replaced only after the old rects are restored. A caster spanning texels 100.3 to 140.6
    // gives 98 to 143.
    dirty_ = casterRects(frame_, size, view.dynamics);
    if (!dirty_.empty()) {
        // No clear here: the moving shapes are depth-tested against the copied static depth.
        begin(fbo_, size);
        glUseProgram(instancedDepth_.id);
        glUniformMatrix4fv(instancedDepth_[Uniform::ViewProjection], 1, GL_FALSE, &frame_.lightViewProjection.m[0][0]);
        geometry.forGroups(false, instancedDepth_[Uniform::Capsule], stats, [](const InstanceGroup&) {});
    }
    // Polygon offset would shift the depth of later passes. The viewport, culling and blending are
    // not put back, so the next pass sets its own.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ++stats.shadowPasses;
}

// GL demands matching depth formats and GL_NEAREST for a depth blit; makeDepthMap() gives both
// maps the same format.
void ShadowPass::copyStatics(const TexelRect& r) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, staticFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
}

// Into one of the maps, its earlier contents kept.
void ShadowPass::begin(GLuint fbo, int size) const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, size, size);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The first term grows with a face's slope to the light; the second adds about four depth
    // steps, roughly 4 mm over a 60 m range.
    glPolygonOffset(1.5f, 4.0f);
}

// Expects begin() to have bound the target and enabled depth writes, without which the clear would
// do nothing.
void ShadowPass::drawStatics(const SceneGeometry& geometry, FrameStats& stats) const {
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(staticDepth_.id);
    glUniformMatrix4fv(staticDepth_[Uniform::ViewProjection], 1, GL_FALSE, &frame_.lightViewProjection.m[0][0]);
    for (const GpuBatch& b : geometry.batches()) {
        if (b.translucent) continue;
        glBindVertexArray(b.vao);
        glDrawArrays(GL_TRIANGLES, 0, b.count);
        ++stats.drawCalls;
    }
}

}  // namespace engine::gfx
