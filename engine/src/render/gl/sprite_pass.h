// The sprite pass: the particles and the world's text labels over the lit
// scene, blended and depth tested against it (WorldSprites builds them). The
// labels sample the font atlas the UI pass holds.
#pragma once

#include "engine/render/render_world.h"
#include "render/gl/font_atlas.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_objects.h"
#include "render/gl/gl_program.h"
#include "render/gl/renderer.h"
#include "render/gl/world_sprites.h"

namespace engine {
class Runtime;
}

namespace engine::gfx {

class SpritePass {
public:
    SpritePass() = default;
    ~SpritePass();
    SpritePass(const SpritePass&) = delete;
    SpritePass& operator=(const SpritePass&) = delete;

    // Compiles the sprite program and makes the particles' spot texture and
    // the two vertex streams.
    void setUp();
    // The runtime's particles, and its labels when there is a font (font is
    // nullptr otherwise; atlas is its texture).
    void draw(Runtime& runtime, const RenderView& view, const FontAtlas* font, GLuint atlas, FrameStats& stats);

private:
    Program program_;
    StreamBuffer particleStream_, labelStream_;
    GLuint spot_ = 0;
    WorldSprites sprites_;
};

}  // namespace engine::gfx
