// Draws a runtime's scenes with OpenGL ES 3.0 (WebGL2 takes the same calls):
// the active camera's view of every MeshShape, lit by the directional and
// ambient lights with the brightest sun casting shadows, the particles and
// world labels over them, the live screen filter over the 3D picture, then the
// screen-space widgets on top. It reads only the
// render world and the widget layout, so any scene draws without the game
// knowing a renderer exists.
//
// Every GL call of the program lives in this module. A renderer needs a current
// context for its whole life.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/math.h"

namespace engine {
class Device;
class Runtime;
}

namespace engine::gfx {

class FontAtlas;
struct UiVertex;

class GfxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FrameStats {
    int drawCalls = 0;
    int staticBatches = 0;
    int instanceGroups = 0;
    std::size_t triangles = 0;
    int shadowPasses = 0;        // 1 when the sun's shadow map was drawn
    int filtered = 0;            // 1 when a screen filter reworked the picture
    std::size_t particles = 0;   // particles drawn
    std::size_t labels = 0;      // glyphs of world labels drawn
};

class Renderer {
public:
    // Compiles the shaders and uploads the shape meshes and the font atlas. A GL
    // failure is a GfxError; a font that cannot be read is logged once and the
    // labels are left out.
    explicit Renderer(const std::filesystem::path& fontFile);
    // The same set-up a piece at a time, for a page whose start must not hold
    // the browser for long: made empty, then setUpNext() once a frame until
    // it answers true; nothing is drawn before.
    struct InPieces {};
    Renderer(const std::filesystem::path& fontFile, InPieces);
    bool setUpNext();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // One frame of the runtime's scenes into the current framebuffer, of this
    // size in pixels. Nothing is drawn into an empty framebuffer (a minimised window).
    void draw(Runtime& runtime, int width, int height);
    const FrameStats& stats() const;

    // Frames played in real time (not scripted steps): when the device cannot
    // hold its target frame rate at the quality level, the 3D picture is drawn
    // at a lower resolution, said once in the log. Off by default, so a
    // scripted run draws the same picture on any machine; the environment
    // variable PEEKABOO_FULL_RESOLUTION keeps it off (for benchmarks).
    void setHoldFrameRate(bool on);
    // The share of the quality level's resolution drawn now (1 unless held down).
    double resolutionShare() const;

    // Drawn over the widgets in the same pass (the test ads): appends triangles
    // for a screen of this size in pixels; font is nullptr when none loaded.
    using Overlay = std::function<void(Vec2 screen, const FontAtlas* font, std::vector<UiVertex>& out)>;
    void setOverlay(Overlay overlay);

    // The framebuffer's pixels as RGB rows, top row first.
    std::vector<std::uint8_t> readPixels(int width, int height) const;

private:
    void followFrameRate(const Device& device);

    struct Gpu;
    std::unique_ptr<Gpu> gpu_;
    std::filesystem::path fontFile_;
    int piecesDone_ = 0;
};

// Writes RGB rows (top first) as a PNG; a GfxError names the file on failure.
void writePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace engine::gfx
