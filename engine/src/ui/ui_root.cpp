/*
 * Works out how many screen pixels one reference unit covers, from the screen size, a reference
 * resolution and the scale mode.
 */
#include "engine/ui/ui_root.h"

#include <algorithm>
#include <string>

namespace engine {

ENGINE_REGISTER(UiRoot, Component) {
    c.field("referenceResolution", &UiRoot::referenceResolution);
    c.field("scaleMode", &UiRoot::scaleMode);
    c.field("uprightReference", &UiRoot::uprightReference);
}

float UiRoot::scaleFactor(Vec2 screen) const {
    // A square screen does not count as upright and uses referenceResolution, as does a tall one
    // whose uprightReference lacks a positive side.
    const bool upright = screen.y > screen.x && uprightReference.x > 0 && uprightReference.y > 0;
    Vec2 ref = upright ? uprightReference : referenceResolution;
    // A reference without area cannot be scaled against: fall back to pixels
    // rather than dividing by zero and losing every widget.
    if (!(ref.x > 0) || !(ref.y > 0)) return 1;
    switch (scaleMode) {
        case UiScaleMode::ShorterSide: return std::min(screen.x, screen.y) / std::min(ref.x, ref.y);
        case UiScaleMode::Width: return screen.x / ref.x;
        case UiScaleMode::Height: return screen.y / ref.y;
        case UiScaleMode::Pixels: return 1;
        case UiScaleMode::Fit:
            // Short side is held against short side and long against long, and the smaller ratio
            // wins: a 1920x1080 reference on a 2400x1080 screen gives min(1, 1.25) = 1.
            return std::min(std::min(screen.x, screen.y) / std::min(ref.x, ref.y),
                            std::max(screen.x, screen.y) / std::max(ref.x, ref.y));
    }
    return 1;
}

void FieldCodec<UiScaleMode>::read(const FieldSource& v, UiScaleMode& out, LoadContext&) {
    out = static_cast<UiScaleMode>(detail::readChoice(v, {"shorterSide", "width", "height", "pixels", "fit"}));
}

}  // namespace engine
