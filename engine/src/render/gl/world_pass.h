// The world pass: every shape the camera sees, lit by the ambient light and
// the suns, the casting sun's light taken away where the shadow map says it is
// blocked. Opaque shapes first, then the see-through ones blended over them.
#pragma once

#include "engine/render/render_world.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_program.h"
#include "render/gl/renderer.h"
#include "render/gl/scene_geometry.h"
#include "render/gl/shadow_frame.h"

namespace engine::gfx {

class WorldPass {
public:
    WorldPass() = default;
    ~WorldPass();
    WorldPass(const WorldPass&) = delete;
    WorldPass& operator=(const WorldPass&) = delete;

    // Compiles the lit programs, with and without the shadow lookup.
    void setUp();
    // Small props farther than this from the camera are left out (0: none are).
    void setPropDistance(float metres) { propDistance_ = metres; }
    // Into the bound framebuffer, cleared; the shadow map is read when the
    // frame casts.
    void draw(const SceneGeometry& geometry, const RenderView& view, const ShadowFrame& shadow, GLuint shadowMap,
              FrameStats& stats);

private:
    void setLights(const Program& p, const RenderView& view, const ShadowFrame& shadow) const;
    GLenum frontFace(bool mirrored) const;
    void drawBatches(const SceneGeometry& geometry, const RenderView& view, const ShadowFrame& shadow, bool translucent,
                     FrameStats& stats) const;
    void drawInstances(const SceneGeometry& geometry, const RenderView& view, const ShadowFrame& shadow,
                       bool translucent, FrameStats& stats) const;

    // With and without the shadow lookup.
    Program staticShadowed_, instancedShadowed_, staticPlain_, instancedPlain_;
    bool viewMirrored_ = false;
    float propDistance_ = 0;
};

}  // namespace engine::gfx
