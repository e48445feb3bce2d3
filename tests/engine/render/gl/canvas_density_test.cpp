// The page's canvas density: software rasterisers are told apart by the
// renderer's name, and draw at CSS pixels unless full density is asked for.
#include <gtest/gtest.h>

#include <string_view>

#include "render/gl/canvas_density.h"

namespace gfx = engine::gfx;

TEST(CanvasDensity, SoftwareRenderersAreToldByName) {
    struct Case {
        std::string_view name;
        bool software;
    };
    const Case cases[] = {
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"Mesa softpipe", true},
        {"Google SwiftShader", true},
        {"ANGLE (Microsoft, Microsoft Basic Render Driver Direct3D11 vs_5_0 ps_5_0)", true},
        {"Software Adapter", true},
        {"ANGLE (Intel, Mesa Intel(R) UHD Graphics 620 (KBL GT2), OpenGL 4.6)", false},
        {"Apple GPU", false},
        {"Adreno (TM) 640", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(gfx::isSoftwareRenderer(c.name), c.software) << c.name;
}

TEST(CanvasDensity, CssPixelsOnSoftwareUnlessFullIsAsked) {
    struct Case {
        double screen;
        bool software, full;
        double density;
    };
    const Case cases[] = {
        {2.625, false, false, 2.0},  // a phone on a GPU: capped at twice the CSS size
        {1.5, false, false, 1.5},
        {2.625, true, false, 1.0},  // software: CSS pixels
        {2.625, true, true, 2.0},   // ?density=full keeps the screen's, still capped
        {1.75, true, true, 1.75},
        {0.5, false, false, 1.0},  // a page zoomed out never draws below CSS pixels
        {0.5, true, false, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(gfx::canvasDensity(c.screen, c.software, c.full), c.density)
            << c.screen << " software " << c.software << " full " << c.full;
}
