// The screen-space widgets as one list of textured, coloured triangles, in draw
// order: images and buttons as panels in their look (buttons in their display
// colour, held ones sunk or rimmed, selected ones ringed), icons as vector
// shapes, fill images clipped to their fill, sliders
// as a track, a fill and a handle, text labels centred in their rectangles
// with their outline, shadow and plate. Everything samples the font atlas
// (shapes its white block), so the whole UI is a single draw call.
// Pure CPU work; sprites are not drawn yet, an image shows its panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/rect_layout.h"
#include "render/gl/font_atlas.h"
#include "render/gl/ui_vertex.h"

namespace engine::gfx {

// Appends the widgets' triangles to out. Without a font, labels are skipped.
void buildUiMesh(const std::vector<UiElement>& elements, const FontAtlas* font, std::vector<UiVertex>& out);

// buildUiMesh for a UI drawn frame after frame: each widget's triangles are
// kept with a key of everything that shapes them (its rectangle and scale, its
// look, colours, value, text and text size, the sink of the button holding it),
// and only widgets whose key changed are tessellated again. The triangles come
// out exactly as buildUiMesh makes them.
class UiMeshCache {
public:
    void build(const std::vector<UiElement>& elements, const FontAtlas* font, std::vector<UiVertex>& out);
    // Widgets tessellated by the last build, and widgets kept for the next.
    std::size_t rebuilt() const { return rebuilt_; }
    std::size_t kept() const { return entries_.size(); }

private:
    struct Entry {
        std::string key;
        std::vector<UiVertex> vertices;
        float sink = 0;
        std::uint64_t seen = 0;
    };
    std::unordered_map<const Object*, Entry> entries_;
    std::string key_;  // the widget being drawn, reused so a frame allocates nothing for keys
    std::uint64_t pass_ = 0;
    std::size_t rebuilt_ = 0;
};

// The pixel size each label of `elements` is drawn at (0 for what is no label):
// its own size times the player's text scale, as far as the text still fits
// (fittedPixels) in the room it has: its rectangle, within its parent's, and
// clear of the icons beside it under the same parent (a button's coin or gear).
std::vector<float> labelSizes(const std::vector<UiElement>& elements, const FontAtlas& font);

// Appends a label centred in rect (lines wrapped to its width).
void appendLabel(std::vector<UiVertex>& out, const FontAtlas& font, std::string_view text, const PixelRect& rect,
                 float pixelSize, Color color);

// The part of rect a fill image shows, for the straight fills (radial fills are
// drawn as a fan and have no single rectangle).
PixelRect filledRect(const PixelRect& rect, FillDirection direction, bool reversed, float fill);

}  // namespace engine::gfx
