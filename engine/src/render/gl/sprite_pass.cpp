// Drawing the particles and the world labels.
#include "render/gl/sprite_pass.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/fx/fx_system.h"
#include "engine/runtime.h"
#include "render/gl/shader_sources.h"

namespace engine::gfx {

// Deletes GL objects, so the context they were made in must still be current. A pass that was
// never set up still has spot_ at 0, which glDeleteTextures ignores.
SpritePass::~SpritePass() {
    particleStream_.release();
    labelStream_.release();
    glDeleteTextures(1, &spot_);
    program_.release();
}

void SpritePass::setUp() {
    using namespace glsl;
    program_ = linkProgram({kVersion, kSpriteVertex}, {kVersion, kUiFragment}, "world sprite");

    constexpr int kSpot = 32;
    std::vector<std::uint8_t> spotPixels = spotTexture(kSpot);
    glGenTextures(1, &spot_);
    glBindTexture(GL_TEXTURE_2D, spot_);
    // Rows of 32 one-byte texels are a multiple of four bytes, as GL's default unpack alignment
    // expects; another kSpot must keep that or set the alignment.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSpot, kSpot, 0, GL_RED, GL_UNSIGNED_BYTE, spotPixels.data());
    textureParameters(GL_LINEAR);

    // Filled every frame; no data yet.
    for (StreamBuffer* s : {&particleStream_, &labelStream_})
        makeVertexArray(s->vao, s->vbo, nullptr, 0, sizeof(SpriteVertex),
                        {{0, 3, offsetof(SpriteVertex, position)},
                         {1, 2, offsetof(SpriteVertex, u)},
                         {2, 4, offsetof(SpriteVertex, color)}});
    glBindVertexArray(0);
}

void SpritePass::draw(Runtime& runtime, const RenderView& view, const FontAtlas* font, GLuint atlas,
                      FrameStats& stats) {
    Facing facing = facingOf(view.camera);
    sprites_.buildParticles(runtime.system<FxSystem>().effects(), facing);
    if (font) sprites_.buildLabels(runtime, *font, facing);
    const std::vector<SpriteVertex>& particles = sprites_.particles();
    // Without a font the reference needs something to bind to; the font checks below keep the
    // particles from being drawn twice.
    const std::vector<SpriteVertex>& labels = font ? sprites_.labels() : particles;
    // Six vertices make one sprite, two triangles: 72 vertices count as 12 particles.
    stats.particles = particles.size() / 6;
    if (particles.empty() && (!font || labels.empty())) return;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Sprites are tested against the scene but write no depth, so overlapping translucent ones do
    // not cut holes in each other.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha takes GL_ONE so that coverage adds up properly: 0.5 over an opaque target gives 0.5 +
    // 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_.id);
    glUniformMatrix4fv(program_[Uniform::ViewProjection], 1, GL_FALSE, &view.camera.viewProjection.m[0][0]);
    glUniform1i(program_[Uniform::Atlas], 0);
    glActiveTexture(GL_TEXTURE0);
    auto drawStream = [&](StreamBuffer& stream, const std::vector<SpriteVertex>& vertices, GLuint texture) {
        if (vertices.empty()) return;
        glBindTexture(GL_TEXTURE_2D, texture);
        stream.upload(vertices.data(), vertices.size() * sizeof(SpriteVertex));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
        ++stats.drawCalls;
        stats.triangles += vertices.size() / 3;
    };
    drawStream(particleStream_, particles, spot_);
    // Labels last: a readout stays readable through the puffs around it.
    if (font) {
        drawStream(labelStream_, labels, atlas);
        stats.labels = labels.size() / 6;
    }
    // glClear obeys the depth mask, so leaving it off would stop later depth clears. Blending
    // stays on and culling off after return.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

}  // namespace engine::gfx
