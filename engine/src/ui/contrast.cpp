/*
 * Measures how readable one colour is on another, and blends translucent colours to opaque ones
 * for that.
 */
#include "engine/ui/contrast.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

float linear(float channel) {
    float c = std::clamp(channel, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

float relativeLuminance(Color c) { return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b); }

float contrastRatio(Color a, Color b) {
    float la = relativeLuminance(a), lb = relativeLuminance(b);
    // Argument order does not matter. White on black gives (1 + 0.05) / (0 + 0.05) = 21; equal
    // colours give 1.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color over(Color top, Color below) {
    float a = std::clamp(top.a, 0.0f, 1.0f);
    return {top.r * a + below.r * (1 - a), top.g * a + below.g * (1 - a), top.b * a + below.b * (1 - a), 1};
}

}  // namespace engine
