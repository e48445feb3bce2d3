#include "engine/render/screen_filter.h"

#include <algorithm>
#include <cmath>

#include "engine/render/render_world.h"

namespace engine {
namespace {

float within(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

}  // namespace

ENGINE_REGISTER(ScreenFilter, Behaviour) {
    c.field("grain", &ScreenFilter::grain);
    c.field("scanlines", &ScreenFilter::scanlines);
    c.field("scanlineSpacing", &ScreenFilter::scanlineSpacing);
    c.field("vignette", &ScreenFilter::vignette);
    c.field("desaturate", &ScreenFilter::desaturate);
    c.field("tint", &ScreenFilter::tint);
}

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

}  // namespace engine
