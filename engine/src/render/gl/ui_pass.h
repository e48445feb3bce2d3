// The UI pass: the screen-space widgets (buildUiMesh) and the overlay drawn
// over them (the test ads), one draw call on top of everything. It holds the
// font and its atlas texture, which the sprite pass borrows for the world's
// labels; without a font the atlas is one white texel, so widgets still draw.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "render/gl/font_atlas.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_objects.h"
#include "render/gl/gl_program.h"
#include "render/gl/renderer.h"
#include "render/gl/ui_mesh.h"

namespace engine {
class Runtime;
}

namespace engine::gfx {

class UiPass {
public:
    UiPass() = default;
    ~UiPass();
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;

    // Compiles the widget program, loads the font (a font that cannot be read
    // is logged and the labels are left out) and uploads its atlas.
    void setUp(const std::filesystem::path& fontFile);
    // The same a share at a time (the font's glyphs are most of it): true
    // once done.
    bool setUpNext(const std::filesystem::path& fontFile);
    void setOverlay(Renderer::Overlay overlay) { overlay_ = std::move(overlay); }
    // Into the bound framebuffer, over what is there.
    void draw(Runtime& runtime, int width, int height, FrameStats& stats);

    // nullptr when none loaded.
    const FontAtlas* font() const { return font_.get(); }
    GLuint atlas() const { return atlas_; }

private:
    void warmUp();
    // The widgets' state and one draw call of these vertices.
    void drawVertices(const UiVertex* vertices, std::size_t count, int width, int height);

    Program program_;
    std::unique_ptr<FontAtlas> font_;
    bool begun_ = false, setUp_ = false;
    std::unique_ptr<FontBake> bake_;  // while the font is being baked
    GLuint atlas_ = 0;
    StreamBuffer stream_;
    UiMeshCache cache_;
    std::vector<UiVertex> vertices_;
    // What the stream buffer holds: a frame whose mesh is the same (a menu
    // standing still) draws it again without uploading it.
    std::vector<UiVertex> uploaded_;
    Renderer::Overlay overlay_;
};

}  // namespace engine::gfx
