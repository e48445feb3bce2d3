// The shadow pass: the opaque shapes' depth as the casting sun sees them, into
// a map the world pass looks up. It also keeps the watch on what shadows cost
// (ShadowBudget) and stops drawing the map for good once this machine cannot
// afford it.
#pragma once

#include <chrono>

#include "engine/render/render_world.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_program.h"
#include "render/gl/renderer.h"
#include "render/gl/scene_geometry.h"
#include "render/gl/shadow_frame.h"

namespace engine::gfx {

class ShadowPass {
public:
    ShadowPass() = default;
    ~ShadowPass();
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;

    // Compiles the depth programs and makes the map with its framebuffer.
    void setUp();
    // At the start of every frame, drawn or not: the time since the last one
    // counts against the budget when that one was shadowed.
    void beginFrame();
    // Fits the map to this frame's view and draws it, when there is a sun and
    // shadows are affordable; frame() says whether it did.
    void draw(const SceneGeometry& geometry, const RenderView& view, float aspect, FrameStats& stats);

    const ShadowFrame& frame() const { return frame_; }
    GLuint map() const { return map_; }

private:
    Program staticDepth_, instancedDepth_;
    // The sun's depth, seen from the sun.
    GLuint map_ = 0, fbo_ = 0;
    ShadowFrame frame_;
    ShadowBudget budget_;
    std::chrono::steady_clock::time_point lastDraw_{};
    bool shadowedLastFrame_ = false;
};

}  // namespace engine::gfx
