// Drawing the widgets and the overlay, and uploading the font they share.
#include "render/gl/ui_pass.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "engine/log.h"
#include "engine/ui/rect_layout.h"
#include "render/gl/shader_sources.h"

namespace engine::gfx {

UiPass::~UiPass() {
    stream_.release();
    glDeleteTextures(1, &atlas_);
    program_.release();
}

void UiPass::setUp(const std::filesystem::path& fontFile) {
    while (!setUpNext(fontFile)) {
    }
}

bool UiPass::setUpNext(const std::filesystem::path& fontFile) {
    using namespace glsl;
    if (setUp_) return true;
    if (!begun_) {
        begun_ = true;
        program_ = linkProgram({kVersion, kUiVertex}, {kVersion, kUiFragment}, "interface");
        try {
            bake_ = std::make_unique<FontBake>(fontFile);
        } catch (const FontError& e) {
            log::error(std::string(e.what()) + "; text labels are not drawn");
        }
        return false;
    }
    if (bake_) {
        // The glyphs are drawn a share a call; the atlas goes up once they all are.
        try {
            if (!bake_->next()) return false;
            font_ = std::make_unique<FontAtlas>(bake_->take());
        } catch (const FontError& e) {
            log::error(std::string(e.what()) + "; text labels are not drawn");
        }
        bake_.reset();
        // The upload and its halvings are a piece of their own.
        return false;
    }
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    textureParameters(GL_LINEAR);
    if (font_) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_->width(), font_->height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     font_->pixels().data());
        // Phone-sized labels are a seventh of the baked (oversampled) glyphs:
        // sampled from the halvings, their strokes keep their weight instead
        // of breaking up. Shapes sample one fixed texel, so they always read
        // the full-size level.
        constexpr int kLevels = 3;
        std::vector<CoverageLevel> levels = halvings(font_->width(), font_->height(), font_->pixels(), kLevels);
        for (std::size_t i = 0; i < levels.size(); ++i)
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), GL_R8, levels[i].width, levels[i].height, 0, GL_RED,
                         GL_UNSIGNED_BYTE, levels[i].pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        const std::uint8_t white = 255;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
    }

    // Filled when the mesh changes; no data yet.
    uploaded_.clear();
    makeVertexArray(stream_.vao, stream_.vbo, nullptr, 0, sizeof(UiVertex),
                    {{0, 2, offsetof(UiVertex, x)}, {1, 2, offsetof(UiVertex, u)}, {2, 4, offsetof(UiVertex, color)}});
    glBindVertexArray(0);
    warmUp();
    setUp_ = true;
    return true;
}

void UiPass::warmUp() {
    // A software rasteriser (a browser's WebGL without a GPU) builds a draw's
    // pipeline at its first draw with that state, and a page's frame waits for
    // the GPU's work before it is shown: the first frame of the widgets would
    // wait for the building. One triangle with the widgets' program, atlas
    // and blending, drawn off the screen, has it built while the start goes
    // on. The targets have the screen's formats (opaque colour, as an opaque
    // page's canvas is or as it is kept), with its depth, since the pipeline
    // is kept per formats.
    const UiVertex triangle[3] = {{0, 0, 0, 0, {1, 1, 1, 1}}, {8, 0, 0, 0, {1, 1, 1, 1}}, {0, 8, 0, 0, {1, 1, 1, 1}}};
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    GLuint framebuffer = 0, buffers[2] = {0, 0};
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, buffers);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 4, 4);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    for (GLenum format : {GL_RGB8, GL_RGBA8}) {
        glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, format, 4, 4);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
        glViewport(0, 0, 4, 4);
        drawVertices(triangle, 3, 4, 4);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    glDeleteRenderbuffers(2, buffers);
    glDeleteFramebuffers(1, &framebuffer);
    uploaded_.clear();
}

void UiPass::drawVertices(const UiVertex* vertices, std::size_t count, int width, int height) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_.id);
    glUniform2f(program_[Uniform::Screen], static_cast<float>(width), static_cast<float>(height));
    glUniform1i(program_[Uniform::Atlas], 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    const std::size_t bytes = count * sizeof(UiVertex);
    if (uploaded_.size() != count || std::memcmp(uploaded_.data(), vertices, bytes) != 0) {
        stream_.upload(vertices, bytes);
        uploaded_.assign(vertices, vertices + count);
    } else {
        glBindVertexArray(stream_.vao);
    }
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    glBindVertexArray(0);
}

void UiPass::draw(Runtime& runtime, int width, int height, FrameStats& stats) {
    vertices_.clear();
    Vec2 screen{static_cast<float>(width), static_cast<float>(height)};
    cache_.build(layoutUi(runtime, screen), font_.get(), vertices_);
    if (overlay_) overlay_(screen, font_.get(), vertices_);
    if (vertices_.empty()) return;
    drawVertices(vertices_.data(), vertices_.size(), width, height);
    ++stats.drawCalls;
    stats.triangles += vertices_.size() / 3;
}

}  // namespace engine::gfx
