/*
 * Turns the fields of a screen filter into a look whose numbers are all within range, and works
 * out where a highlighted box falls on the screen. Both components list themselves in the
 * RenderWorld when enabled and leave it when disabled; gather asks the chosen filter for its look
 * each frame, so changes to the fields show on the next one.
 */
#include "engine/render/screen_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/anim/motion_comfort.h"
#include "engine/object.h"
#include "engine/render/render_world.h"

namespace engine {
namespace {

// NaN is caught first because std::clamp would hand it back unchanged; infinities end up at lo or
// hi.
float within(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

}  // namespace

ENGINE_REGISTER(ScreenFilter, Behaviour) {
    c.field("grain", &ScreenFilter::grain);
    c.field("scanlines", &ScreenFilter::scanlines);
    c.field("scanlineSpacing", &ScreenFilter::scanlineSpacing);
    c.field("vignette", &ScreenFilter::vignette);
    c.field("desaturate", &ScreenFilter::desaturate);
    c.field("tint", &ScreenFilter::tint);
    c.field("highlightClear", &ScreenFilter::highlightClear);
    c.field("highlightColor", &ScreenFilter::highlightColor);
}

ENGINE_REGISTER(FilterHighlight, Behaviour) {
    c.field("size", &FilterHighlight::size);
    c.field("center", &FilterHighlight::center);
    c.field("strength", &FilterHighlight::strength);
}

// The fields themselves are left as written; only the copy is limited.
ScreenLook ScreenFilter::look() const {
    ScreenLook l;
    l.grain = within(grain, 0, 1);
    l.scanlines = within(scanlines, 0, 1);
    // Finer than a pixel the lines would only make a moiré.
    l.scanlineSpacing = within(scanlineSpacing, 1, 1000);
    l.vignette = within(vignette, 0, 1);
    l.desaturate = within(desaturate, 0, 1);
    // Brightening is allowed (a tint above 1), but not past what a colour can show.
    l.tint = {within(tint.r, 0, 4), within(tint.g, 0, 4), within(tint.b, 0, 4), 1};
    l.highlightClear = within(highlightClear, 0, 1);
    l.highlightColor = {within(highlightColor.r, 0, 1), within(highlightColor.g, 0, 1), within(highlightColor.b, 0, 1), 1};
    l.still = reducedMotion();
    return l;
}

void ScreenFilter::onEnable() {
    world_ = &Runtime::current().system<RenderWorld>();
    world_->addFilter(*this);
}

void ScreenFilter::onDisable() {
    if (world_) world_->removeFilter(*this);
    world_ = nullptr;
}

// Projects the eight corners of the box and takes the smallest upright rectangle around them. out
// is written only when the result is true.
bool FilterHighlight::boxOnScreen(const Mat4& viewProjection, ScreenBox& out) const {
    const Mat4& world = object().worldMatrix();
    constexpr float kFar = std::numeric_limits<float>::max();
    float x0 = kFar, y0 = kFar, x1 = -kFar, y1 = -kFar;
    for (int corner = 0; corner < 8; ++corner) {
        // Each bit of corner picks a side of one axis: corner 5 is binary 101, so +x, -y, +z.
        const Vec3 local{center.x + size.x * ((corner & 1) ? 0.5f : -0.5f), center.y + size.y * ((corner & 2) ? 0.5f : -0.5f),
                         center.z + size.z * ((corner & 4) ? 0.5f : -0.5f)};
        const Vec3 p = world.transformPoint(local);
        const Mat4& m = viewProjection;
        const float x = m.m[0][0] * p.x + m.m[1][0] * p.y + m.m[2][0] * p.z + m.m[3][0];
        const float y = m.m[0][1] * p.x + m.m[1][1] * p.y + m.m[2][1] * p.z + m.m[3][1];
        const float w = m.m[0][3] * p.x + m.m[1][3] * p.y + m.m[2][3] * p.z + m.m[3][3];
        // A corner level with or behind the camera has no usable projection, so the whole box is
        // given up instead of being clipped.
        if (!(w > 1e-4f) || !std::isfinite(x) || !std::isfinite(y)) return false;
        // Maps -w..w to 0..1, with v growing upwards: x = w / 2 gives u = 0.75.
        const float u = 0.5f + 0.5f * x / w, v = 0.5f + 0.5f * y / w;
        x0 = std::min(x0, u), y0 = std::min(y0, v), x1 = std::max(x1, u), y1 = std::max(y1, v);
    }
    // Wholly off screen: nothing to frame.
    if (x1 < 0 || y1 < 0 || x0 > 1 || y0 > 1) return false;
    // The rectangle is not cut to the screen, so a box partly in view can have edges below 0 or
    // above 1.
    out = {x0, y0, x1, y1, within(strength, 0, 1)};
    return true;
}

void FilterHighlight::onEnable() {
    world_ = &Runtime::current().system<RenderWorld>();
    world_->addHighlight(*this);
}

void FilterHighlight::onDisable() {
    if (world_) world_->removeHighlight(*this);
    world_ = nullptr;
}

}  // namespace engine
