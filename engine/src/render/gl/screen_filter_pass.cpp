// Drawing the scene off screen and through the screen filter.
#include "render/gl/screen_filter_pass.h"

#include <algorithm>
#include <string>

#include "engine/log.h"
#include "render/gl/gl_objects.h"
#include "render/gl/shader_sources.h"

namespace engine::gfx {

ScreenFilterPass::~ScreenFilterPass() {
    releaseTarget();
    glDeleteVertexArrays(1, &emptyVao_);
    program_.release();
    boxes_.release();
}

void ScreenFilterPass::setUp() {
    using namespace glsl;
    program_ = linkProgram({kVersion, kScreenVertex}, {kVersion, kFilterLook, kFilterFragment}, "screen filter");
    boxes_ = linkProgram({kVersion, kBoxVertex}, {kVersion, kFilterLook, kBoxFragment}, "filter highlights");
    // The screen triangle comes from the vertex numbers alone, but a draw still needs a vertex array bound.
    glGenVertexArrays(1, &emptyVao_);
}

void ScreenFilterPass::releaseTarget() {
    glDeleteFramebuffers(1, &sceneFbo_);
    glDeleteTextures(1, &sceneColor_);
    glDeleteRenderbuffers(1, &sceneDepth_);
    sceneFbo_ = sceneColor_ = sceneDepth_ = 0;
    sceneWidth_ = sceneHeight_ = 0;
}

bool ScreenFilterPass::target(int width, int height) {
    if (broken_) return false;
    if (sceneFbo_ && width == sceneWidth_ && height == sceneHeight_) return true;
    releaseTarget();
    glGenTextures(1, &sceneColor_);
    glBindTexture(GL_TEXTURE_2D, sceneColor_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Read back pixel for pixel.
    textureParameters(GL_NEAREST);
    glGenRenderbuffers(1, &sceneDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &sceneFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log::error("the screen filter cannot draw off screen (framebuffer status " + std::to_string(status) +
                   "); the picture is shown unfiltered");
        releaseTarget();
        broken_ = true;
        return false;
    }
    sceneWidth_ = width;
    sceneHeight_ = height;
    return true;
}

void ScreenFilterPass::setLook(const Program& p, const ScreenLook& look, std::uint64_t frame, int height) const {
    glUseProgram(p.id);
    glUniform1i(p[Uniform::Scene], 0);
    // A still look draws one grain pattern on every frame: no flicker.
    glUniform1ui(p[Uniform::Frame], look.still ? 0u : static_cast<GLuint>(frame & 0xffffffu));
    glUniform1f(p[Uniform::Grain], look.grain);
    glUniform1f(p[Uniform::Scanlines], look.scanlines);
    // Spacing is given for a 720-line picture, so lines look alike on any window.
    glUniform1f(p[Uniform::Spacing], std::max(1.0f, look.scanlineSpacing * static_cast<float>(height) / 720.0f));
    glUniform1f(p[Uniform::Vignette], look.vignette);
    glUniform1f(p[Uniform::Desaturate], look.desaturate);
    glUniform3f(p[Uniform::Tint], look.tint.r, look.tint.g, look.tint.b);
}

void ScreenFilterPass::draw(const ScreenLook& look, const std::vector<ScreenBox>& highlights, std::uint64_t frame,
                            int width, int height, FrameStats& stats) {
    // The depth of the off-screen picture is not needed again.
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    const GLenum depth = GL_DEPTH_ATTACHMENT;
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &depth);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor_);
    glBindVertexArray(emptyVao_);
    setLook(program_, look, frame, height);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.filtered;
    if (highlights.empty()) return;

    // Each highlight redraws only its own square, so the whole picture pays
    // nothing for them: a software rasteriser would feel a test per pixel.
    setLook(boxes_, look, frame, height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The brackets stand clear of the figure and grow with the picture.
    const float stroke = std::max(2.0f, std::min(w, h) / 200.0f);
    glUniform2f(boxes_[Uniform::Screen], w, h);
    glUniform1f(boxes_[Uniform::BoxStroke], stroke);
    glUniform1f(boxes_[Uniform::BoxClear], look.highlightClear);
    glUniform3f(boxes_[Uniform::BoxColor], look.highlightColor.r, look.highlightColor.g, look.highlightColor.b);
    for (const ScreenBox& b : highlights) {
        const float pad = 2 * stroke;
        glUniform2f(boxes_[Uniform::BoxLow], b.x0 * w - pad, b.y0 * h - pad);
        glUniform2f(boxes_[Uniform::BoxHigh], b.x1 * w + pad, b.y1 * h + pad);
        glUniform1f(boxes_[Uniform::BoxStrength], b.strength);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        ++stats.drawCalls;
    }
}

}  // namespace engine::gfx
