// The renderer: sets the passes up and runs them in order each frame (shadow
// map, lit world, sprites, screen filter, widgets), and reads the picture back.
// Each pass is a unit of its own (shadow_pass, world_pass, sprite_pass,
// screen_filter_pass, ui_pass) over the shapes scene_geometry uploads.
#include "render/gl/renderer.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include "engine/render/render_world.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/services/device.h"
#include "render/gl/frame_rate_hold.h"
#include "render/gl/gl_api.h"
#include "render/gl/scene_geometry.h"
#include "render/gl/screen_filter_pass.h"
#include "render/gl/shadow_pass.h"
#include "render/gl/sprite_pass.h"
#include "render/gl/ui_pass.h"
#include "render/gl/world_pass.h"

namespace engine::gfx {

namespace {

// The 3D picture drawn off screen, below the window's resolution or with
// several samples a pixel, then stretched (and resolved) onto the window.
// Multisampled pictures are resolved at their own size first: a blit may not
// resolve and scale at once.
class SceneTarget {
public:
    SceneTarget() = default;
    ~SceneTarget() { release(); }
    SceneTarget(const SceneTarget&) = delete;
    SceneTarget& operator=(const SceneTarget&) = delete;

    // Bound for drawing at this size; false when the driver cannot draw off
    // screen (said once, and the picture is drawn straight onto the window).
    bool bind(int width, int height, int samples) {
        if (broken_) return false;
        // Asked once: in a browser every query is a round trip to the GPU process.
        if (maxSamples_ == 0) {
            GLint most = 1;
            glGetIntegerv(GL_MAX_SAMPLES, &most);
            maxSamples_ = std::max(1, static_cast<int>(most));
        }
        samples = std::clamp(samples, 1, maxSamples_);
        if (!fbo_ || width != width_ || height != height_ || samples != samples_) {
            release();
            if (!make(fbo_, color_, depth_, width, height, samples) ||
                (samples > 1 && !make(resolveFbo_, resolveColor_, resolveDepth_, width, height, 1))) {
                std::fprintf(stderr,
                             "the 3D picture cannot be drawn off screen; it is drawn at the window's resolution\n");
                release();
                broken_ = true;
                return false;
            }
            width_ = width, height_ = height, samples_ = samples;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        return true;
    }

    // Onto the window's framebuffer, filling it.
    void present(int width, int height) {
        GLuint from = fbo_;
        if (samples_ > 1) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
            glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            from = resolveFbo_;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          width == width_ && height == height_ ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

private:
    static bool make(GLuint& fbo, GLuint& color, GLuint& depth, int width, int height, int samples) {
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_DEPTH_COMPONENT24, width,
                                         height);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return status == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
    }
    void release() {
        for (GLuint* f : {&fbo_, &resolveFbo_}) glDeleteFramebuffers(1, f), *f = 0;
        for (GLuint* r : {&color_, &depth_, &resolveColor_, &resolveDepth_}) glDeleteRenderbuffers(1, r), *r = 0;
        width_ = height_ = 0;
        samples_ = 1;
    }

    GLuint fbo_ = 0, color_ = 0, depth_ = 0, resolveFbo_ = 0, resolveColor_ = 0, resolveDepth_ = 0;
    int width_ = 0, height_ = 0, samples_ = 1;
    int maxSamples_ = 0;
    bool broken_ = false;
};

}  // namespace

struct Renderer::Gpu {
    SceneGeometry geometry;
    ShadowPass shadow;
    WorldPass world;
    SpritePass sprites;
    ScreenFilterPass filter;
    UiPass ui;
    SceneTarget scene;
    FrameStats stats;
    // Played frames: the resolution follows the frame rate.
    bool holding = false;
    FrameRateHold hold;
    int holdLevel = -1;
    bool holdSaid = false;
    std::chrono::steady_clock::time_point lastDraw{};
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
Renderer::Renderer(const std::filesystem::path& fontFile) : Renderer(fontFile, InPieces{}) {
    while (!setUpNext()) {
    }
}

Renderer::Renderer(const std::filesystem::path& fontFile, InPieces)
    : gpu_((requireContext(), std::make_unique<Gpu>())), fontFile_(fontFile) {}

bool Renderer::setUpNext() {
    Gpu& g = *gpu_;
    // Pieces of about the same cost: the world's shaders, the shadow and
    // filter passes, the widgets (their shader and the font's atlas), the rest.
    switch (piecesDone_) {
        case 0: g.world.setUp(); break;
        case 1:
            g.shadow.setUp();
            g.filter.setUp();
            break;
        // The widgets' set-up loads the font the sprites' labels use, a
        // share of its glyphs a piece.
        case 2:
            if (!g.ui.setUpNext(fontFile_)) return false;
            break;
        case 3:
            g.sprites.setUp();
            g.geometry.setUp();
            if (GLenum e = glGetError(); e != GL_NO_ERROR)
                throw GfxError("OpenGL error " + std::to_string(e) + " while setting up");
            break;
        default: return true;
    }
    return ++piecesDone_ > 3;
}

Renderer::~Renderer() = default;

const FrameStats& Renderer::stats() const { return gpu_->stats; }

void Renderer::setHoldFrameRate(bool on) {
    // Benchmarks measure the level's own resolution, slow or not.
    if (std::getenv("PEEKABOO_FULL_RESOLUTION")) on = false;
    gpu_->holding = on;
    gpu_->lastDraw = {};
}

double Renderer::resolutionShare() const { return gpu_->hold.scale(); }

void Renderer::followFrameRate(const Device& device) {
    Gpu& g = *gpu_;
    const int level = device.qualityLevel();
    // The player's choice starts again at its own resolution.
    if (level != g.holdLevel) g.hold.reset(), g.holdLevel = level;
    auto now = std::chrono::steady_clock::now();
    const bool first = g.lastDraw == std::chrono::steady_clock::time_point{};
    const double gap = std::chrono::duration<double>(now - g.lastDraw).count();
    g.lastDraw = now;
    if (!g.holding || first) return;
    const int target = device.targetFrameRate() > 0 ? device.targetFrameRate() : 60;
    if (g.hold.record(gap, target) && g.hold.scale() < 1 && !g.holdSaid) {
        g.holdSaid = true;
        log::line("the 3D picture is drawn at " + std::to_string(static_cast<int>(std::lround(g.hold.scale() * 100))) +
                  "% of quality " + Device::qualityName(level) + "'s resolution to keep " + std::to_string(target) +
                  " frames a second");
    }
}

void Renderer::setOverlay(Overlay overlay) { gpu_->ui.setOverlay(std::move(overlay)); }

void Renderer::draw(Runtime& runtime, int width, int height) {
    Gpu& g = *gpu_;
    g.stats = {};
    if (width <= 0 || height <= 0) return;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const RenderView& view = runtime.system<RenderWorld>().gather(aspect);
    // A bare runtime without a device draws at the top level.
    static const Device fallback;
    const Device& device = runtime.services().device ? *runtime.services().device : fallback;
    const QualitySettings& quality = device.qualitySettings();
    followFrameRate(device);

    if (view.hasCamera) {
        g.geometry.update(view);
        g.stats.staticBatches = static_cast<int>(g.geometry.batches().size());
        g.stats.instanceGroups = static_cast<int>(g.geometry.groupCount());
        g.shadow.draw(g.geometry, view, aspect, quality, g.stats);
    }

    const bool filtered = view.hasCamera && view.hasFilter && g.filter.target(width, height);
    // The level's resolution and samples; a filtered picture is drawn at the
    // window's, pixel for pixel as the filter reads it.
    const double share = std::clamp(static_cast<double>(quality.renderScale), 0.25, 1.0) * g.hold.scale();
    const int sceneWidth = std::max(1, static_cast<int>(std::lround(width * share)));
    const int sceneHeight = std::max(1, static_cast<int>(std::lround(height * share)));
    const bool offScreen = view.hasCamera && !filtered &&
                           (sceneWidth != width || sceneHeight != height || quality.antialiasing > 1) &&
                           g.scene.bind(sceneWidth, sceneHeight, quality.antialiasing);
    if (!offScreen) glBindFramebuffer(GL_FRAMEBUFFER, filtered ? g.filter.framebuffer() : 0);
    if (offScreen) glViewport(0, 0, sceneWidth, sceneHeight);
    else glViewport(0, 0, width, height);
    Color clear = view.hasCamera ? view.camera.clearColor : Color{0, 0, 0, 1};
    glClearColor(clear.r, clear.g, clear.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (view.hasCamera) {
        g.world.setPropDistance(quality.propDistance);
        g.world.draw(g.geometry, view, g.shadow.frame(), g.shadow.map(), g.stats);
        g.sprites.draw(runtime, view, g.ui.font(), g.ui.atlas(), g.stats);
    }
    if (offScreen) {
        g.scene.present(width, height);
        glViewport(0, 0, width, height);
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
