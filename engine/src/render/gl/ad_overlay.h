// What the test ad network shows in a window, over the game: banners and MRECs
// where the layout placed them (engine/ui/safe_area.h), and a full-screen ad
// covering everything with its countdown and a close button. Every piece says
// "TEST AD", so a screenshot never passes for a real advertisement. Pure CPU
// work, drawn in the UI pass.
#pragma once

#include <vector>

#include "engine/services/test_ad_network.h"
#include "engine/ui/safe_area.h"
#include "render/gl/font_atlas.h"
#include "render/gl/ui_mesh.h"

namespace engine::gfx {

// Appends the ads' triangles to out: the ad views of `placed` (placeAdUnits
// for this screen), then the full-screen ad the network shows, if any.
void buildAdOverlay(const TestAdNetwork& ads, const std::vector<PlacedAdUnit>& placed, Vec2 screen,
                    float pixelsPerCss, const FontAtlas* font, std::vector<UiVertex>& out);

}  // namespace engine::gfx
