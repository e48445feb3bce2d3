#include "engine/ui/safe_area.h"

#include <algorithm>
#include <cmath>

#include "engine/object.h"

namespace engine {

ENGINE_REGISTER(AdSlot, Component) {}

namespace {

// Below this a ratio is a backend that has not measured its page yet.
constexpr float kLeastPixelsPerCss = 0.25f;

bool isBanner(const AdUnitView& u) { return u.format == "BANNER"; }
bool isMrec(const AdUnitView& u) { return u.format == "MREC"; }

// Keeps r inside the area where it fits, pinned to its top-left where not.
PixelRect keepInside(PixelRect r, const PixelRect& area) {
    r.x = std::max(area.x, std::min(r.x, area.x + area.width - r.width));
    r.y = std::max(area.y, std::min(r.y, area.y + area.height - r.height));
    return r;
}

}  // namespace

PixelRect adUnitRect(const AdUnitView& unit, Vec2 screen, float pixelsPerCss) {
    if (unit.fullScreen) return {0, 0, screen.x, screen.y};
    float w = unit.sizeCss.x * pixelsPerCss, h = unit.sizeCss.y * pixelsPerCss;
    return {(screen.x - w) * unit.align.x, (screen.y - h) * unit.align.y, w, h};
}

PixelRect adCloseButtonRect(Vec2 screen, float pixelsPerCss) {
    // A thumb's size on a phone: 44 CSS pixels tall at least.
    float s = pixelsPerCss;
    return keepInside({screen.x - 120 * s, 16 * s, 104 * s, 44 * s}, {0, 0, screen.x, screen.y});
}

std::vector<AdUnitView> SafeArea::adUnits() const { return source_ ? source_() : std::vector<AdUnitView>{}; }

void SafeArea::setPixelsPerCss(float ratio) {
    pixelsPerCss_ = std::isfinite(ratio) ? std::max(kLeastPixelsPerCss, ratio) : 1.0f;
}

PixelRect SafeArea::area(Vec2 screen) const {
    float top = 0, bottom = screen.y;
    for (const AdUnitView& unit : adUnits()) {
        if (!isBanner(unit) || unit.fullScreen) continue;
        PixelRect r = adUnitRect(unit, screen, pixelsPerCss_);
        // A banner in the middle of the screen has no edge to reserve a strip at.
        if (unit.align.y <= 0) top = std::max(top, r.y + r.height);
        else if (unit.align.y >= 1) bottom = std::min(bottom, r.y);
    }
    if (bottom < top) bottom = top;
    return {0, top, screen.x, bottom - top};
}

std::vector<PlacedAdUnit> placeAdUnits(Runtime& runtime, Vec2 screen, const std::vector<UiElement>& elements) {
    const SafeArea& safe = runtime.system<SafeArea>();
    // An MREC on a slot keeps clear of the banners too.
    const PixelRect room = safe.area(screen);
    std::vector<PlacedAdUnit> out;
    for (const AdUnitView& unit : safe.adUnits()) {
        PixelRect r = adUnitRect(unit, screen, safe.pixelsPerCss());
        if (isMrec(unit) && !unit.fullScreen) {
            for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
                if (!it->layout || !it->object->get<AdSlot>()) continue;
                Vec2 c = it->placement.rect.center();
                r = keepInside({c.x - r.width * 0.5f, c.y - r.height * 0.5f, r.width, r.height}, room);
                break;
            }
        }
        out.push_back({unit.format, r, unit.fullScreen, unit.background});
    }
    return out;
}

std::vector<PlacedAdUnit> placeAdUnits(Runtime& runtime, Vec2 screen) {
    auto units = runtime.system<SafeArea>().adUnits();
    bool wantsSlot = std::any_of(units.begin(), units.end(), [](const AdUnitView& u) { return isMrec(u); });
    // Most frames show no MREC: the widgets need no second walk then.
    return placeAdUnits(runtime, screen, wantsSlot ? layoutUi(runtime, screen) : std::vector<UiElement>{});
}

}  // namespace engine
