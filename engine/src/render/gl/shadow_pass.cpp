// Drawing the sun's shadow map, and giving shadows up when they cost too much.
#include "render/gl/shadow_pass.h"

#include <cstdio>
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

    glGenTextures(1, &map_);
    glBindTexture(GL_TEXTURE_2D, map_);
    // 16 bits hold a millimetre over 60 m of depth and halve what every lookup reads.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    // Linear filtering of a comparing sampler blends four answers: soft edges.
    textureParameters(GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw GfxError("the shadow map cannot be drawn into (framebuffer status " + std::to_string(status) + ")");
}

void ShadowPass::beginFrame() {
    auto now = std::chrono::steady_clock::now();
    if (shadowedLastFrame_ && !budget_.record(std::chrono::duration<double>(now - lastDraw_).count())) {
        // On stderr, not in the game's log: whether it happens depends on the
        // machine's load, and a scripted run's log must come out the same.
        std::fprintf(stderr, "shadows turned off: frames took %.1f ms with them, more than this machine can give at 60 fps\n",
                     budget_.lastMedian() * 1000);
    }
    lastDraw_ = now;
    shadowedLastFrame_ = false;
}

// Both faces go in (a plane casts too), pushed back a little so lit faces do
// not shadow themselves.
void ShadowPass::draw(const SceneGeometry& geometry, const RenderView& view, float aspect, FrameStats& stats) {
    Bounds casters = geometry.staticBounds();
    for (const DrawItem& d : view.dynamics)
        if (d.color.a >= 1) casters.addShape(d.model);
    frame_ = {};
    if (view.sunLights.empty() || !budget_.affordable()) return;
    frame_ = fitShadow(view.camera, aspect, view.sunLights[castingSun(view)].direction, casters);
    if (!frame_.casts) return;
    shadowedLastFrame_ = true;

    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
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
