// Where the ad units are on screen, and the room they leave the game's widgets.
//
// The ui knows no ad service: whoever runs one (the platform services) hands
// the SafeArea a source listing the ad units on screen now, each as a format
// name, an alignment and a size in CSS pixels. Ad units keep their standard
// sizes in CSS pixels on every screen (a 300 x 250 MREC fits a 360 px phone);
// the window says how many of its pixels make one CSS pixel (1 on the
// desktop, the page's device pixel ratio in a browser).
//
// Safe area: a banner on screen reserves its strip, the full width of the
// screen at its edge (top or bottom), while it is on screen (shown and
// filled); every UiRoot lays out in what is left, so a widget anchored to the
// screen's bottom sits above the banner. A widget whose layout is a
// `backdrop` is placed against the whole screen instead (backgrounds and
// dimmers, drawn under the ads).
//
// MREC slot: an AdSlot on a widget is where an MREC goes on that screen. While
// an MREC is on screen it is drawn centred on the active slot (the last one
// in draw order, so a panel's slot wins over the menu's behind it), kept
// inside the safe area (on the screen, off the banner's strip); with no active
// slot it stands at its configured anchor.
// Slots do not move widgets: a screen leaves room for its slot, and the
// layout report tells where it does not.
//
// Nothing of the game lies under an ad unit for the pointer: a press on one
// reaches no widget (pointer_router).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/runtime.h"
#include "engine/ui/rect_layout.h"

namespace engine {

// One ad unit on screen, as its network describes it.
struct AdUnitView {
    std::string format;   // "BANNER", "MREC", "INTER", "REWARDED", "APPOPEN"
    Vec2 align{0.5f, 1};  // where in the free room it stands: 0, 0.5 or 1 across and down
    Vec2 sizeCss{};       // its standard size in CSS pixels
    bool fullScreen = false;  // covers the whole screen (the full-screen formats)
    Color background{0, 0, 0, 0};  // what the test network paints it with; clear: its own grey
};

// An ad unit placed on a screen, in window pixels.
struct PlacedAdUnit {
    std::string format;
    PixelRect rect;
    bool fullScreen = false;
    Color background{0, 0, 0, 0};
};

// The rectangle of a unit at its own alignment on a screen of this size.
PixelRect adUnitRect(const AdUnitView& unit, Vec2 screen, float pixelsPerCss);
// Where a full-screen ad's close button sits.
PixelRect adCloseButtonRect(Vec2 screen, float pixelsPerCss);

class SafeArea : public System {
public:
    explicit SafeArea(Runtime&) {}

    using Source = std::function<std::vector<AdUnitView>()>;
    // The ad units on screen now; none without a source.
    void setSource(Source source) { source_ = std::move(source); }
    std::vector<AdUnitView> adUnits() const;

    // Window pixels per CSS pixel; at least a little above 0.
    float pixelsPerCss() const { return pixelsPerCss_; }
    void setPixelsPerCss(float ratio);

    // The screen less the banners' strips.
    PixelRect area(Vec2 screen) const;

private:
    Source source_;
    float pixelsPerCss_ = 1;
};

// The MREC's place on a screen: an AdSlot on a widget. Its layout gives the
// room; the MREC is centred on it at its standard size.
class AdSlot : public Component {
    ENGINE_COMPONENT(AdSlot)
public:
    AdSlot() = default;
};

// Every ad unit on screen, placed: banners and MRECs at their anchors, an MREC
// on the active slot of `elements` (layoutUi's list for this screen) when
// there is one, a full-screen ad over the whole screen.
std::vector<PlacedAdUnit> placeAdUnits(Runtime& runtime, Vec2 screen, const std::vector<UiElement>& elements);
// The same, laying the widgets out when an MREC needs its slot.
std::vector<PlacedAdUnit> placeAdUnits(Runtime& runtime, Vec2 screen);

}  // namespace engine
