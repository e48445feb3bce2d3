// A TrueType font baked once into an 8-bit coverage atlas, and the layout of
// text with it. Pure CPU work: the renderer uploads the atlas as a texture and
// draws the quads layoutText returns.
//
// The atlas also holds a small white block, so plain rectangles and text share
// one texture, one shader and one draw call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine::gfx {

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Glyph {
    char32_t codepoint = 0;
    // The quad around the pen on the baseline (y down), in bake pixels.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float advance = 0;
};

class FontAtlas {
public:
    // Reads and bakes a .ttf; a FontError names the file when it cannot be read
    // or is not a font.
    static FontAtlas load(const std::filesystem::path& file, float bakePixels = 48);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    float bakePixels() const { return bakePixels_; }
    float ascent() const { return ascent_; }    // above the baseline, bake pixels
    float lineHeight() const { return lineHeight_; }
    // The glyph of a codepoint, or of '?' for one the atlas lacks.
    const Glyph& glyph(char32_t codepoint) const;
    bool has(char32_t codepoint) const;
    // A texture coordinate inside the white block.
    Vec2 whiteUv() const { return whiteUv_; }

    struct Baking;

private:
    friend struct Baking;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::vector<Glyph> glyphs_;  // sorted by codepoint
    float bakePixels_ = 0, ascent_ = 0, lineHeight_ = 0;
    Vec2 whiteUv_;
};

// FontAtlas::load a share at a time, for a page whose start must not hold
// the browser for long: made (the font read), then next() until it answers
// true (each call draws glyphs for about budgetMs), then take(). The atlas
// has the same glyphs as load's (with stb's own packer, placed alike). A
// FontError as load, from the constructor or next().
class FontBake {
public:
    explicit FontBake(const std::filesystem::path& file, float bakePixels = 48);
    ~FontBake();
    FontBake(const FontBake&) = delete;
    FontBake& operator=(const FontBake&) = delete;
    bool next(double budgetMs = 4);
    FontAtlas take();

private:
    struct State;
    std::unique_ptr<State> state_;
};

struct PlacedGlyph {
    float x0, y0, x1, y1;  // pixels from the block's top-left corner
    float u0, v0, u1, v1;
};

struct TextLine {
    float width = 0;
    std::size_t first = 0, count = 0;  // its glyphs
};

struct TextBlock {
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextLine> lines;
    float lineHeight = 0;
    float width() const;
    float height() const { return lineHeight * static_cast<float>(lines.size()); }
};

// One level below an 8-bit image in its chain of halvings.
struct CoverageLevel {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// Up to `levels` halvings of an 8-bit image, each texel the mean of the 2x2
// above it (odd edges repeat their last row or column). Text drawn smaller
// than the atlas was baked samples these instead of skipping over strokes.
std::vector<CoverageLevel> halvings(int width, int height, const std::vector<std::uint8_t>& pixels, int levels);

// UTF-8 text set at pixelSize, lines left-aligned from x = 0. Lines break at
// '\n' and, when maxWidth > 0, at the last space that keeps a line within it (a
// word longer than the width keeps a line of its own). Bytes that are not UTF-8
// show as '?'.
TextBlock layoutText(const FontAtlas& font, std::string_view utf8, float pixelSize, float maxWidth = 0);

// The pixel size a label is drawn at: its own size (basePixels) times the text
// scale, as far as the text still fits a rectangle width x height as well as it
// does at its own size: no more lines, no wider than `room` (the width it may
// fill, the rectangle's when negative) and no taller than the rectangle (or
// than its own size's block, when that is larger already). Never below
// basePixels.
float fittedPixels(const FontAtlas& font, std::string_view utf8, float basePixels, float scale, float width, float height,
                   float room = -1);

// The codepoints of a UTF-8 string; malformed sequences become U+FFFD.
std::u32string decodeUtf8(std::string_view utf8);

}  // namespace engine::gfx
