// Larger text: one scale for every label on screen (Text widgets), set by the
// game from the player's choice. 1 draws the scene's sizes; above it a label
// grows only as far as it still fits its rectangle as well as it did at its own
// size (no more lines, no taller than the rectangle or its own size's text),
// so a button's caption never spills out of the button.
//
// It lives on the runtime, so it holds across scenes.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/runtime.h"

namespace engine {

class TextScale final : public System {
public:
    explicit TextScale(Runtime&) {}

    static constexpr float kMin = 1.0f;
    static constexpr float kMax = 1.5f;

    float scale() const { return scale_; }
    // Clamped to kMin..kMax; a value that is no number leaves it as it is.
    void setScale(float scale) {
        if (std::isfinite(scale)) scale_ = std::clamp(scale, kMin, kMax);
    }

private:
    float scale_ = 1;
};

}  // namespace engine
