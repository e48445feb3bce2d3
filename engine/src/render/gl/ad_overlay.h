// What the test ad network shows in a window, over the game: banners and MRECs
// at their anchors, and a full-screen ad covering everything with its countdown
// and a close button. Every piece says "TEST AD", so a screenshot never passes
// for a real advertisement. Pure CPU work, drawn in the UI pass.
#pragma once

#include <vector>

#include "engine/services/test_ad_network.h"
#include "engine/ui/rect_layout.h"
#include "render/gl/font_atlas.h"
#include "render/gl/ui_mesh.h"

namespace engine::gfx {

// Pixels per density-independent pixel on a screen of this size: a phone-sized
// view of the ad on any window.
float adPixelsPerDp(Vec2 screen);
PixelRect adViewRect(const AdViewState& view, Vec2 screen);
// Where a full-screen ad's close button sits.
PixelRect adCloseButton(Vec2 screen);

// Appends the ads' triangles to out.
void buildAdOverlay(const TestAdNetwork& ads, Vec2 screen, const FontAtlas* font, std::vector<UiVertex>& out);

}  // namespace engine::gfx
