// The root of a screen-space widget tree. Layouts below it are measured in
// reference units: a scene is laid out once for the reference resolution, and the
// root turns those units into pixels for whatever screen the game runs on, from a
// phone held upright to a desktop window.
#pragma once

#include <initializer_list>

#include "engine/class_info.h"
#include "engine/component.h"
#include "engine/math.h"

namespace engine {

// How reference units become pixels.
enum class UiScaleMode {
    ShorterSide,  // the screen's shorter side against the reference's shorter side
    Width,        // screen width against reference width
    Height,       // screen height against reference height
    Pixels,       // one unit is one pixel, whatever the screen
    // The reference turned to the screen's orientation fits inside it: its
    // shorter side against the screen's shorter side and its longer side
    // against the longer one, whichever gives less. A 1920 x 1080 reference is
    // 1920 units across a 16:9 or wider landscape screen (as ShorterSide), is
    // never cut off on a squarer one (4:3), and is 1080 units across a phone
    // held upright.
    Fit,
};

class UiRoot : public Component {
    ENGINE_COMPONENT(UiRoot)
public:
    UiRoot() = default;

    Vec2 referenceResolution{1920, 1080};
    UiScaleMode scaleMode = UiScaleMode::ShorterSide;
    // The reference on a screen taller than wide (a phone held upright), by
    // the same scale mode; [0, 0]: referenceResolution there too. A smaller
    // upright reference makes the same layout larger on a phone: [720, 1280]
    // by shorterSide scales by width upright, 390 / 720 = 0.54 pixels a unit
    // at 390 x 844 where the landscape reference gives 0.36, so 32-unit text
    // reads 17 px instead of 12. Layouts made for landscape then need their
    // upright placement or fitInParent there (see RectLayout).
    Vec2 uprightReference{0, 0};

    // Pixels per reference unit on a screen (the safe area the root lays out
    // in) of this size.
    float scaleFactor(Vec2 screenSize) const;
};

// Written in scene files as "shorterSide", "width", "height", "pixels" or "fit".
template <>
struct FieldCodec<UiScaleMode> {
    static void read(const FieldSource& v, UiScaleMode& out, LoadContext& ctx);
};

}  // namespace engine
