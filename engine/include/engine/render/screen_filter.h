// A look laid over the whole 3D picture while the filter is live (enabled, on an
// active object): film grain, scanlines, a darkened rim, faded colours and a
// tint, the way a security camera's feed looks. Widgets are drawn over the
// filtered picture untouched, so labels stay sharp.
//
// When several filters are live, the one that became live last is used, as with
// cameras: showing an overlay with its own filter hands it the screen.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class RenderWorld;

// The filter's numbers as a renderer uses them, every one within its range.
struct ScreenLook {
    float grain = 0;            // 0..1, the noise's amplitude on a 0..1 colour
    float scanlines = 0;        // 0..1, how dark the dark half of a line gets
    float scanlineSpacing = 3;  // pixels between lines on a 720-line picture, at least 1
    float vignette = 0;         // 0..1, darkening at the corners
    float desaturate = 0;       // 0 keeps the colours, 1 turns them grey
    Color tint{1, 1, 1, 1};     // multiplies the picture; alpha unused
};

class ScreenFilter : public Behaviour {
    ENGINE_COMPONENT(ScreenFilter)
public:
    ScreenFilter() = default;

    float grain = 0.08f;
    float scanlines = 0.2f;
    float scanlineSpacing = 3;
    float vignette = 0.4f;
    float desaturate = 0.5f;
    Color tint{0.85f, 1.0f, 0.85f, 1};

    // The fields brought into range: a number that is not one (NaN) counts as
    // 0, negative colour channels as 0.
    ScreenLook look() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class RenderWorld;
    RenderWorld* world_ = nullptr;
    std::uint64_t liveSince_ = 0;
};

}  // namespace engine
