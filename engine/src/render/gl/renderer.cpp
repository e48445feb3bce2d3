// The renderer: sets the passes up and runs them in order each frame (shadow
// map, lit world, sprites, screen filter, widgets), and reads the picture back.
// Each pass is a unit of its own (shadow_pass, world_pass, sprite_pass,
// screen_filter_pass, ui_pass) over the shapes scene_geometry uploads.
#include "render/gl/renderer.h"

#include <stb/stb_image_write.h>

#include <string>
#include <system_error>
#include <utility>

#include "engine/render/render_world.h"
#include "engine/runtime.h"
#include "render/gl/gl_api.h"
#include "render/gl/scene_geometry.h"
#include "render/gl/screen_filter_pass.h"
#include "render/gl/shadow_pass.h"
#include "render/gl/sprite_pass.h"
#include "render/gl/ui_pass.h"
#include "render/gl/world_pass.h"

namespace engine::gfx {

struct Renderer::Gpu {
    SceneGeometry geometry;
    ShadowPass shadow;
    WorldPass world;
    SpritePass sprites;
    ScreenFilterPass filter;
    UiPass ui;
    FrameStats stats;
};

namespace {

// Before anything is made on the GPU: without the GL functions even the
// clean-up of a half-made renderer could not run.
void requireContext() {
    if (!gl::loaded() || !glGetString(GL_VERSION)) throw GfxError("no OpenGL ES context is current");
}

}  // namespace

// The passes start empty and are set up here, so a failure half way leaves
// each of them holding only what it made, which its destructor frees.
Renderer::Renderer(const std::filesystem::path& fontFile) : gpu_((requireContext(), std::make_unique<Gpu>())) {
    Gpu& g = *gpu_;
    g.world.setUp();
    g.shadow.setUp();
    g.filter.setUp();
    // The widgets' set-up loads the font the sprites' labels use.
    g.ui.setUp(fontFile);
    g.sprites.setUp();
    g.geometry.setUp();
    if (GLenum e = glGetError(); e != GL_NO_ERROR) throw GfxError("OpenGL error " + std::to_string(e) + " while setting up");
}

Renderer::~Renderer() = default;

const FrameStats& Renderer::stats() const { return gpu_->stats; }

void Renderer::setOverlay(Overlay overlay) { gpu_->ui.setOverlay(std::move(overlay)); }

void Renderer::draw(Runtime& runtime, int width, int height) {
    Gpu& g = *gpu_;
    g.stats = {};
    g.shadow.beginFrame();
    if (width <= 0 || height <= 0) return;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const RenderView& view = runtime.system<RenderWorld>().gather(aspect);

    if (view.hasCamera) {
        g.geometry.update(view);
        g.stats.staticBatches = static_cast<int>(g.geometry.batches().size());
        g.stats.instanceGroups = static_cast<int>(g.geometry.groupCount());
        g.shadow.draw(g.geometry, view, aspect, g.stats);
    }

    const bool filtered = view.hasCamera && view.hasFilter && g.filter.target(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, filtered ? g.filter.framebuffer() : 0);
    glViewport(0, 0, width, height);
    Color clear = view.hasCamera ? view.camera.clearColor : Color{0, 0, 0, 1};
    glClearColor(clear.r, clear.g, clear.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (view.hasCamera) {
        g.world.draw(g.geometry, view, g.shadow.frame(), g.shadow.map(), g.stats);
        g.sprites.draw(runtime, view, g.ui.font(), g.ui.atlas(), g.stats);
    }
    if (filtered) g.filter.draw(view.filter, view.highlights, runtime.frameCount(), width, height, g.stats);
    g.ui.draw(runtime, width, height, g.stats);
    glBindVertexArray(0);
}

std::vector<std::uint8_t> Renderer::readPixels(int width, int height) const {
    if (width <= 0 || height <= 0) return {};
    auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> rgba(w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (GLenum e = glGetError(); e != GL_NO_ERROR) throw GfxError("reading the window's pixels failed (OpenGL error " + std::to_string(e) + ")");
    // GL counts rows from the bottom; pictures start at the top.
    std::vector<std::uint8_t> rgb(w * h * 3);
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* src = &rgba[(h - 1 - y) * w * 4];
        std::uint8_t* dst = &rgb[y * w * 3];
        for (std::size_t x = 0; x < w; ++x) dst[3 * x] = src[4 * x], dst[3 * x + 1] = src[4 * x + 1], dst[3 * x + 2] = src[4 * x + 2];
    }
    return rgb;
}

void writePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgb) {
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        throw GfxError("no picture to write to " + file.string());
    // Written beside the target and renamed, so a reader never sees half a file.
    std::filesystem::path partial = file;
    partial += ".partial";
    if (!stbi_write_png(partial.c_str(), width, height, 3, rgb.data(), width * 3))
        throw GfxError("cannot write " + file.string());
    std::error_code ec;
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        throw GfxError("cannot write " + file.string());
    }
}

}  // namespace engine::gfx
