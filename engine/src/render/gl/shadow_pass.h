// The shadow pass: the opaque shapes' depth as the casting sun sees them, into
// a map the world pass looks up, at the size and filtering the quality level
// asks for (none at all when it leaves shadows out).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/render_world.h"
#include "engine/services/device.h"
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

    // Compiles the depth programs and makes the framebuffer (the map comes
    // with the first shadowed frame, at its level's size).
    void setUp();
    // Fits the map to this frame's view and draws it, when there is a sun and
    // the quality level casts shadows; frame() says whether it did.
    void draw(const SceneGeometry& geometry, const RenderView& view, float aspect, const QualitySettings& quality,
              FrameStats& stats);

    const ShadowFrame& frame() const { return frame_; }
    GLuint map() const { return map_; }

private:
    Program staticDepth_, instancedDepth_;
    // The sun's depth, seen from the sun.
    void fitMap(int size, bool soft);
    void begin(GLuint fbo, int size) const;
    void drawStatics(const SceneGeometry& geometry, FrameStats& stats) const;

    void copyStatics(const TexelRect& r) const;

    // The static shapes' depth, kept while the map's frame and the statics
    // hold still. The frame's map is a copy of it with the moving casters
    // drawn over: each frame only the texels they covered the frame before
    // are copied back before they are drawn again.
    GLuint staticMap_ = 0, staticFbo_ = 0;
    GLuint map_ = 0, fbo_ = 0;
    int mapSize_ = 0;
    bool soft_ = false;
    bool staticsDrawn_ = false, mapStale_ = true;
    std::vector<TexelRect> dirty_;
    std::uint64_t staticsRevision_ = 0;
    Mat4 staticsFrame_;
    ShadowFrame frame_;
};

}  // namespace engine::gfx
