// A look laid over the whole 3D picture while the filter is live (enabled, on an
// active object): film grain, scanlines, a darkened rim, faded colours and a
// tint, the way a security camera's feed looks. Widgets are drawn over the
// filtered picture untouched, so labels stay sharp.
//
// When several filters are live, the one that became live last is used, as with
// cameras: showing an overlay with its own filter hands it the screen.
//
// What the camera is there to watch carries a FilterHighlight: its box on
// screen is framed by corner brackets and the look is mostly lifted inside
// it, the way a security camera's tracking marks a person, so a small figure
// reads through the grain and the tint.
//
// The grain crawls from frame to frame; with reduced motion
// (engine/anim/motion_comfort.h) it holds still, so the feed does not flicker.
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
    float highlightClear = 0;   // 0..1, how much of the look is lifted inside a highlight
    Color highlightColor{1, 1, 1, 1};  // the brackets round a highlight; alpha unused
    bool still = false;         // the grain holds one pattern instead of crawling every frame
};

// A highlight's box on screen: the lower left and upper right corners, 0..1
// across and up the picture (GL's way up), and how strongly it is drawn.
struct ScreenBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float strength = 1;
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
    float highlightClear = 0.75f;
    Color highlightColor{1.0f, 0.84f, 0.25f, 1};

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

class FilterHighlight : public Behaviour {
    ENGINE_COMPONENT(FilterHighlight)
public:
    FilterHighlight() = default;

    Vec3 size{0.6f, 1, 0.6f};  // the box, in the object's own units
    Vec3 center{0, 0.5f, 0};   // the box's middle, from the object
    float strength = 1;        // 0..1: below 1 the brackets fade and less of the look is lifted

    // Where the box lands in a view, false when any of its corners lies behind
    // the eye (it would spread over the whole picture).
    bool boxOnScreen(const Mat4& viewProjection, ScreenBox& out) const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class RenderWorld;
    RenderWorld* world_ = nullptr;
};

}  // namespace engine
