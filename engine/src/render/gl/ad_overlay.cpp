/*
 * Builds the triangles of the test ads in painting order, so that later ones cover earlier ones.
 * Units placed in the layout come first, each a filled box with a label; then, if the network is
 * showing an ad, a cover over the whole screen with its title, countdown and close button. Without
 * a font the boxes are still built and only the texts are left out.
 */
#include "render/gl/ad_overlay.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace engine::gfx {
namespace {

constexpr Color kCover{0.07f, 0.07f, 0.09f, 1};
constexpr Color kAdBackground{0.85f, 0.85f, 0.85f, 1};
constexpr Color kLabel{0.15f, 0.15f, 0.15f, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kAccent{1.0f, 0.8f, 0.2f, 1};

// Two triangles sharing the diagonal from (x, y) to (x1, y1). The corners all have the same
// texture coordinate, so the fill is one flat colour.
void rect(std::vector<UiVertex>& out, Vec2 white, const PixelRect& r, Color c) {
    float x1 = r.x + r.width, y1 = r.y + r.height;
    for (auto [x, y] : {std::pair{r.x, r.y}, {x1, r.y}, {x1, y1}, {r.x, r.y}, {x1, y1}, {r.x, y1}})
        out.push_back({x, y, white.x, white.y, c});
}

void text(std::vector<UiVertex>& out, const FontAtlas* font, const std::string& s, const PixelRect& r, float size, Color c) {
    if (font) appendLabel(out, *font, s, r, size, c);
}

const char* formatTitle(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return "BANNER";
        case AdFormat::Mrec: return "MREC";
        case AdFormat::Interstitial: return "INTERSTITIAL";
        case AdFormat::Rewarded: return "REWARDED";
        case AdFormat::AppOpen: return "APP OPEN";
    }
    return "";
}

}  // namespace

void buildAdOverlay(const TestAdNetwork& ads, const std::vector<PlacedAdUnit>& placed, Vec2 screen,
                    float pixelsPerCss, const FontAtlas* font, std::vector<UiVertex>& out) {
    Vec2 white = kShapeUv;
    float s = pixelsPerCss;
    for (const PlacedAdUnit& unit : placed) {
        if (unit.fullScreen) continue;
        const PixelRect& r = unit.rect;
        rect(out, white, r, unit.background.a > 0 ? unit.background : kAdBackground);
        // The label shrinks to suit a low box: at s = 2 a box 20 pixels high gets min(36, 10) =
        // 10.
        text(out, font, "TEST AD \xC2\xB7 " + unit.format, r, std::min(18 * s, r.height * 0.5f), kLabel);
    }
    auto showing = ads.showingAd();
    if (!showing) return;
    // Covers the game, banners included: a phone shows nothing else meanwhile.
    rect(out, white, {0, 0, screen.x, screen.y}, kCover);
    text(out, font, "TEST AD", {0, screen.y * 0.25f, screen.x, 60 * s}, 48 * s, kAccent);
    text(out, font, formatTitle(showing->format), {0, screen.y * 0.25f + 64 * s, screen.x, 30 * s}, 22 * s, kWhite);
    double left = showing->watchSeconds - showing->elapsedSeconds;
    bool rewarded = showing->format == AdFormat::Rewarded;
    // Rounded up, so 4.2 seconds left reads 5 s and the countdown never shows 0 s: at zero the
    // line changes instead.
    std::string line = left > 0 ? (rewarded ? "Reward in " : "Ends in ") + std::to_string(static_cast<int>(std::ceil(left))) + " s"
                                : (rewarded ? "Reward earned: close the ad" : "Close the ad to go on");
    text(out, font, line, {0, screen.y * 0.6f, screen.x, 30 * s}, 20 * s, kWhite);
    PixelRect close = adCloseButtonRect(screen, s);
    rect(out, white, close, kWhite);
    text(out, font, "Close", close, 18 * s, kCover);
}

}  // namespace engine::gfx
