// Drawing the sun's shadow map.
#include "render/gl/shadow_pass.h"

#include <string>

#include "render/gl/gl_objects.h"
#include "render/gl/shader_sources.h"

namespace engine::gfx {

ShadowPass::~ShadowPass() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &map_);
    staticDepth_.release();
    instancedDepth_.release();
}

void ShadowPass::setUp() {
    using namespace glsl;
    staticDepth_ = linkProgram({kVersion, kStaticDepthVertex}, {kVersion, kDepthFragment}, "static shadow");
    instancedDepth_ = linkProgram({kVersion, kInstancePlacement, kInstancedDepthVertex}, {kVersion, kDepthFragment},
                                  "instanced shadow");

    glGenFramebuffers(1, &fbo_);
}

// The map is made again when a level asks for another size; its filtering is
// only a sampler setting.
void ShadowPass::fitMap(int size, bool soft) {
    if (size != mapSize_) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        glDeleteTextures(1, &map_);
        glGenTextures(1, &map_);
        glBindTexture(GL_TEXTURE_2D, map_);
        // 16 bits hold a millimetre over 60 m of depth and halve what every lookup reads.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map_, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (status != GL_FRAMEBUFFER_COMPLETE)
            throw GfxError("the shadow map cannot be drawn into (framebuffer status " + std::to_string(status) + ")");
        mapSize_ = size;
        soft_ = !soft;
    }
    if (soft != soft_) {
        glBindTexture(GL_TEXTURE_2D, map_);
        // Linear filtering of a comparing sampler blends four answers: soft edges.
        textureParameters(soft ? GL_LINEAR : GL_NEAREST);
        soft_ = soft;
    }
}

// Both faces go in (a plane casts too), pushed back a little so lit faces do
// not shadow themselves.
void ShadowPass::draw(const SceneGeometry& geometry, const RenderView& view, float aspect,
                      const QualitySettings& quality, FrameStats& stats) {
    frame_ = {};
    if (view.sunLights.empty() || !quality.shadows) return;
    Bounds casters = geometry.staticBounds();
    for (const DrawItem& d : view.dynamics)
        if (d.color.a >= 1) casters.addShape(d.model);
    const int size = quality.shadowMapSize > 0 ? quality.shadowMapSize : kShadowMapSize;
    frame_ = fitShadow(view.camera, aspect, view.sunLights[castingSun(view)].direction, casters, size);
    if (!frame_.casts) return;
    fitMap(size, quality.softShadows);

    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, size, size);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 4.0f);
    glUseProgram(staticDepth_.id);
    glUniformMatrix4fv(staticDepth_[Uniform::ViewProjection], 1, GL_FALSE, &frame_.lightViewProjection.m[0][0]);
    for (const GpuBatch& b : geometry.batches()) {
        if (b.translucent) continue;
        glBindVertexArray(b.vao);
        glDrawArrays(GL_TRIANGLES, 0, b.count);
        ++stats.drawCalls;
    }
    glUseProgram(instancedDepth_.id);
    glUniformMatrix4fv(instancedDepth_[Uniform::ViewProjection], 1, GL_FALSE, &frame_.lightViewProjection.m[0][0]);
    geometry.forGroups(false, instancedDepth_[Uniform::Capsule], stats, [](const InstanceGroup&) {});
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ++stats.shadowPasses;
}

}  // namespace engine::gfx
