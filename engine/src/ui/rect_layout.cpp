/*
 * Turns anchors, pivots, offsets and sizes into pixel rectangles on the screen. A UiRoot starts
 * from the area the ads leave free, and each RectLayout below is placed inside its parent's
 * result, which also carries the scale and the whole screen. layoutUi() walks the scenes downward
 * for a full list, while screenPlacement() climbs from one widget to its root.
 */
#include "engine/ui/rect_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/ui/safe_area.h"

namespace engine {

ENGINE_REGISTER(RectLayout, Component) {
    c.field("anchorMin", &RectLayout::anchorMin);
    c.field("anchorMax", &RectLayout::anchorMax);
    c.field("pivot", &RectLayout::pivot);
    c.field("offset", &RectLayout::offset);
    c.field("size", &RectLayout::size);
    c.field("blocksPointer", &RectLayout::blocksPointer);
    c.field("fitInParent", &RectLayout::fitInParent);
    c.field("upright", &RectLayout::upright);
    c.field("uprightAnchorMin", &RectLayout::uprightAnchorMin);
    c.field("uprightAnchorMax", &RectLayout::uprightAnchorMax);
    c.field("uprightOffset", &RectLayout::uprightOffset);
    c.field("uprightSize", &RectLayout::uprightSize);
    c.field("uprightScale", &RectLayout::uprightScale);
    c.field("backdrop", &RectLayout::backdrop);
}

namespace {

// The room the ads leave, on the runtime's screen.
PixelRect safeRect(Runtime* runtime, Vec2 screen) {
    if (!runtime) return {0, 0, screen.x, screen.y};
    return runtime->system<SafeArea>().area(screen);
}

UiPlacement rootPlacement(const UiRoot& root, Vec2 screen, const PixelRect& area) {
    // The scale follows the free area, not the screen; the screen travels along for backdrops.
    float s = root.scaleFactor({area.width, area.height});
    return {area, {s, s}, {0, 0, screen.x, screen.y}};
}

// One axis of RectLayout::place: start and length of the widget, and the
// position of its pivot.
void placeAxis(float parentStart, float parentLength, float anchorMin, float anchorMax, float pivot, float offset,
               float size, float unit, float localScale, float& start, float& length) {
    // With a parent from 0 to 1000, anchors 0 and 1, pivot 0.5, offset 10, size -40 and unit 2,
    // the pivot lands at 500 + 20 = 520 and the length is 1000 - 80 = 920, so the widget starts at
    // 520 - 460 = 60.
    float spanStart = parentStart + anchorMin * parentLength;
    float span = (anchorMax - anchorMin) * parentLength;
    float pivotAt = spanStart + span * pivot + offset * unit;
    // A mirrored widget covers the same pixels; the renderer reads the sign.
    length = (span + size * unit) * std::abs(localScale);
    // Insets larger than the parent would turn the rectangle inside out: it
    // shrinks to nothing at its pivot instead.
    if (!(length > 0)) length = 0;
    start = pivotAt - pivot * length;
}

// The placement of o on the screen, or nothing when no UiRoot is above it.
std::optional<UiPlacement> placementOf(const Object& o, Vec2 screen, const PixelRect& area) {
    // A UiRoot ends the climb, so a nested one ignores whatever lies above it.
    if (auto* root = o.get<UiRoot>()) return rootPlacement(*root, screen, area);
    if (!o.parent()) return std::nullopt;
    auto parent = placementOf(*o.parent(), screen, area);
    if (!parent) return std::nullopt;
    if (auto* layout = o.get<RectLayout>()) return layout->place(*parent);
    return parent;
}

// Parents are added before their children and siblings in order, so later elements lie on top; the
// pointer hit test relies on this by walking backwards. An object with neither component adds
// nothing and hands its parent's placement on.
void collect(Object& o, const std::optional<UiPlacement>& parent, Vec2 screen, const PixelRect& area,
             std::vector<UiElement>& out) {
    if (o.destroyed() || !o.activeInHierarchy()) return;
    std::optional<UiPlacement> here = parent;
    if (auto* root = o.get<UiRoot>()) {
        here = rootPlacement(*root, screen, area);
        out.push_back({&o, nullptr, *here});
    } else if (auto* layout = o.get<RectLayout>(); layout && parent) {
        here = layout->place(*parent);
        out.push_back({&o, layout, *here});
    }
    for (std::size_t i = 0; i < o.childCount(); ++i) collect(*o.child(i), here, screen, area, out);
}

}  // namespace

UiPlacement RectLayout::place(const UiPlacement& given) const {
    UiPlacement parent = given;
    // Only the rectangle changes: a backdrop spans the screen, ad strips included, but keeps its
    // parent's scale.
    if (backdrop && given.screen.width > 0 && given.screen.height > 0) parent.rect = given.screen;
    // Judged by the parent's shape, after the backdrop swap, not by the device's. A square parent
    // counts as not tall.
    const bool tall = upright && parent.rect.height > parent.rect.width;
    const Vec2 aMin = tall ? uprightAnchorMin : anchorMin, aMax = tall ? uprightAnchorMax : anchorMax;
    const Vec2 shift = tall ? uprightOffset : offset;
    // NaN in either component means that no upright size was given, and the ordinary size holds.
    const bool resized = tall && !std::isnan(uprightSize.x) && !std::isnan(uprightSize.y);
    const Vec2 extent = resized ? uprightSize : size;
    Vec3 local = object().localScale();
    if (tall) local = local * uprightScale;
    UiPlacement out;
    placeAxis(parent.rect.x, parent.rect.width, aMin.x, aMax.x, pivot.x, shift.x, extent.x, parent.scale.x, local.x,
              out.rect.x, out.rect.width);
    placeAxis(parent.rect.y, parent.rect.height, aMin.y, aMax.y, pivot.y, shift.y, extent.y, parent.scale.y, local.y,
              out.rect.y, out.rect.height);
    out.scale = {parent.scale.x * std::abs(local.x), parent.scale.y * std::abs(local.y)};
    out.screen = parent.screen;
    if (fitInParent && out.rect.width > 0 && out.rect.height > 0) {
        // Never enlarges. A 400 x 100 widget in a 200 x 100 parent gets min(1, 0.5, 1) = 0.5 and
        // becomes 200 x 50. Only the size is fitted: an offset can still push it past the parent's
        // edge.
        float shrink = std::min({1.0f, parent.rect.width / out.rect.width, parent.rect.height / out.rect.height});
        if (shrink < 1) {
            // About the pivot, as the object's own scale does.
            float px = out.rect.x + pivot.x * out.rect.width, py = out.rect.y + pivot.y * out.rect.height;
            out.rect.width *= shrink;
            out.rect.height *= shrink;
            out.rect.x = px - pivot.x * out.rect.width;
            out.rect.y = py - pivot.y * out.rect.height;
            // Children take their unit from this scale, so they shrink along with the widget.
            out.scale = out.scale * shrink;
        }
    }
    return out;
}

PixelRect RectLayout::screenRect(Vec2 screen) const { return screenPlacement(screen).rect; }

UiPlacement RectLayout::screenPlacement(Vec2 screen) const {
    const Object& o = object();
    const PixelRect area = safeRect(Runtime::tryCurrent(), screen);
    std::optional<UiPlacement> parent;
    // The dereference holds because placementOf() returns a value at once for an object with a
    // UiRoot.
    if (o.get<UiRoot>()) return *placementOf(o, screen, area);
    if (o.parent()) parent = placementOf(*o.parent(), screen, area);
    const PixelRect whole{0, 0, screen.x, screen.y};
    // With no UiRoot above, the widget is placed on the whole screen at scale 1, ignoring the ads.
    // layoutUi() leaves such a widget out.
    return place(parent.value_or(UiPlacement{whole, {1, 1}, whole}));
}

const UiRoot* RectLayout::root() const {
    for (const Object* o = &object(); o; o = o->parent())
        if (auto* r = o->get<UiRoot>()) return r;
    return nullptr;
}

std::vector<UiElement> layoutUi(Runtime& runtime, Vec2 screen) {
    std::vector<UiElement> out;
    const PixelRect area = safeRect(&runtime, screen);
    // The persistent scene comes last, so its widgets lie over those of the active scene.
    for (Scene* scene : {runtime.activeScene(), &runtime.persistentScene()}) {
        if (!scene) continue;
        for (std::size_t i = 0; i < scene->rootCount(); ++i) collect(*scene->root(i), std::nullopt, screen, area, out);
    }
    return out;
}

}  // namespace engine
