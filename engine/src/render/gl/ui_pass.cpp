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
    setUp_ = true;
    return true;
}

void UiPass::draw(Runtime& runtime, int width, int height, FrameStats& stats) {
    vertices_.clear();
    Vec2 screen{static_cast<float>(width), static_cast<float>(height)};
    cache_.build(layoutUi(runtime, screen), font_.get(), vertices_);
    if (overlay_) overlay_(screen, font_.get(), vertices_);
    if (vertices_.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_.id);
    glUniform2f(program_[Uniform::Screen], static_cast<float>(width), static_cast<float>(height));
    glUniform1i(program_[Uniform::Atlas], 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    const std::size_t bytes = vertices_.size() * sizeof(UiVertex);
    if (uploaded_.size() != vertices_.size() || std::memcmp(uploaded_.data(), vertices_.data(), bytes) != 0) {
        stream_.upload(vertices_.data(), bytes);
        uploaded_ = vertices_;
    } else {
        glBindVertexArray(stream_.vao);
    }
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    ++stats.drawCalls;
    stats.triangles += vertices_.size() / 3;
    glBindVertexArray(0);
}

}  // namespace engine::gfx
