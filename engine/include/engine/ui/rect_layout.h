// Where a widget sits on the screen. A layout places its object's rectangle
// inside the rectangle of the nearest ancestor that has a layout (or of the
// UiRoot above it, which is the screen's safe area: the screen less the strips
// the banner ads reserve, see engine/ui/safe_area.h).
//
// Coordinates run as the pointer's do: pixels from the top-left corner, y down.
// Anchors are fractions of the parent rectangle from its top-left corner: equal
// anchors pin the widget to one point of the parent, different anchors stretch
// it with the parent. Pivot, size and offset are then:
//   width  = (anchorMax.x - anchorMin.x) * parent width + size.x * scale
//   the pivot (a fraction of the widget's own rectangle) lands on the point
//   `pivot` of the anchored span, moved by offset * scale
// where scale is the root's pixels per reference unit times the local scale of
// every layout above. The object's own local scale (x, y) then grows or shrinks
// the rectangle about its pivot, so scale tweens on buttons show and hit-test as
// drawn. A layout that fits in its parent then shrinks as a whole if it is
// still larger than the parent. Position and rotation of the transform play no part on screen.
// In a parent taller than wide a layout may be placed by its upright anchors,
// offset and scale instead.
//
// Draw order is hierarchy order: a parent before its children, children in
// order, so later widgets draw over earlier ones. The active scene draws first,
// the scene that survives loads over it. Only layouts below a UiRoot are drawn
// and receive the pointer.
#pragma once

#include <limits>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/ui_root.h"

namespace engine {

class Runtime;

struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;

    // Left and top edges belong to the rectangle, right and bottom do not, so two
    // widgets side by side never both claim the pixel between them.
    bool contains(Vec2 p) const {
        return width > 0 && height > 0 && p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    friend constexpr bool operator==(PixelRect, PixelRect) = default;
};

// A rectangle on screen and the pixels per layout unit that hold inside it.
struct UiPlacement {
    PixelRect rect;
    Vec2 scale{1, 1};
    // The whole screen, ad strips included, which a backdrop is placed in.
    PixelRect screen{};
};

class RectLayout : public Component {
    ENGINE_COMPONENT(RectLayout)
public:
    RectLayout() = default;

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 offset{};         // reference units, from the anchored pivot point
    Vec2 size{100, 100};   // reference units, added to the anchored span
    // Stops the pointer here even without a button or slider (a panel's
    // background keeps taps from reaching the buttons behind it).
    bool blocksPointer = false;
    // Shrinks the widget, and everything inside it, uniformly about its pivot
    // when it would not fit inside its parent: a panel laid out for a landscape
    // screen still shows whole on a phone held upright.
    bool fitInParent = false;
    // A second placement for a parent taller than wide (a phone held upright),
    // where a layout made for landscape has no room at the sides: with
    // `upright` set, these anchors and offset replace the others there,
    // uprightSize (when a scene sets it) replaces the size, and uprightScale
    // multiplies the widget's scale.
    bool upright = false;
    Vec2 uprightAnchorMin{0.5f, 0.5f};
    Vec2 uprightAnchorMax{0.5f, 0.5f};
    Vec2 uprightOffset{};
    Vec2 uprightSize{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    float uprightScale = 1;
    // Placed against the whole screen, ad strips included, rather than its
    // parent: a background or dimmer that the ads are drawn over. Everything
    // else lays out in the safe area (engine/ui/safe_area.h).
    bool backdrop = false;

    // This widget's placement inside its parent's.
    UiPlacement place(const UiPlacement& parent) const;
    // The rectangle on a screen of this size. Without a UiRoot above, the layout
    // is measured against the bare screen at one pixel per unit.
    PixelRect screenRect(Vec2 screenSize) const;
    // The same with the pixels per layout unit that hold inside it.
    UiPlacement screenPlacement(Vec2 screenSize) const;
    // The UiRoot this layout belongs to, or nullptr.
    const UiRoot* root() const;
};

// One drawable entry: a UiRoot (layout nullptr, the whole screen) or an object
// with a layout, active in the hierarchy.
struct UiElement {
    Object* object = nullptr;
    const RectLayout* layout = nullptr;
    UiPlacement placement;
};

// Every active widget below an active UiRoot in both scenes, in draw order
// (the last one on top), placed for a screen of this size.
std::vector<UiElement> layoutUi(Runtime& runtime, Vec2 screenSize);

}  // namespace engine
