// How many canvas pixels a page draws per CSS pixel. A phone's screen asks for
// two or three; past twice the CSS size a sharper screen shows little and
// costs fill time. A browser whose WebGL runs on a software rasteriser (no
// GPU, or a blocked one) fills every pixel on the CPU, on the page's own
// thread in effect: there the page draws at CSS pixels, which keeps text sharp
// enough to read and a frame a fraction of the cost. The quality level is not
// touched: this is about the device, not the player's choice.
#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace engine::gfx {

inline constexpr double kMaxCanvasDensity = 2.0;

// The renderer's name as the browser (WEBGL_debug_renderer_info) or the
// driver (GL_RENDERER) reports it, e.g. "ANGLE (Google, Vulkan 1.3.0
// (SwiftShader Device ...), SwiftShader driver)" or "llvmpipe (LLVM 15.0.6, 256 bits)".
inline bool isSoftwareRenderer(std::string_view name) {
    static constexpr std::string_view kSoftware[] = {"swiftshader", "llvmpipe", "softpipe", "software",
                                                     "basic render driver"};
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    for (std::string_view word : kSoftware) {
        auto hit = std::search(name.begin(), name.end(), word.begin(), word.end(),
                               [&](char a, char b) { return lower(a) == b; });
        if (hit != name.end()) return true;
    }
    return false;
}

// The density to draw at for a screen of this device pixel ratio; fullDensity
// (the page's ?density=full, for measuring) keeps the screen's even on a
// software renderer.
inline double canvasDensity(double screenDensity, bool softwareRenderer, bool fullDensity) {
    double most = softwareRenderer && !fullDensity ? 1.0 : kMaxCanvasDensity;
    return std::clamp(screenDensity, 1.0, most);
}

}  // namespace engine::gfx
