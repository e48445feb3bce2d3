// The screen filter pass: when the view has a live ScreenFilter (the security
// camera's look), the 3D picture is drawn off screen at the window's size and
// this pass reworks it onto the screen, before the widgets go over it. A driver
// that cannot draw off screen gets the picture unfiltered, said once.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/render_world.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_program.h"
#include "render/gl/renderer.h"

namespace engine::gfx {

class ScreenFilterPass {
public:
    ScreenFilterPass() = default;
    ~ScreenFilterPass();
    ScreenFilterPass(const ScreenFilterPass&) = delete;
    ScreenFilterPass& operator=(const ScreenFilterPass&) = delete;

    // Compiles the filter program.
    void setUp();
    // The off-screen picture at this size, remade when that changes; false
    // when the driver cannot draw into one, and for good after that.
    bool target(int width, int height);
    // The off-screen picture's framebuffer, once target() said yes.
    GLuint framebuffer() const { return sceneFbo_; }
    // The off-screen picture through the look onto the screen's framebuffer,
    // the highlights framed; frame moves the grain, the size (pixels) scales
    // the scanlines and the brackets.
    void draw(const ScreenLook& look, const std::vector<ScreenBox>& highlights, std::uint64_t frame, int width,
              int height, FrameStats& stats);

private:
    void releaseTarget();
    void setLook(const Program& p, const ScreenLook& look, std::uint64_t frame, int height) const;

    Program program_, boxes_;
    GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0, emptyVao_ = 0;
    int sceneWidth_ = 0, sceneHeight_ = 0;
    bool broken_ = false;
};

}  // namespace engine::gfx
