// Contrast as the accessibility guidelines measure it, on colours whose ratios
// are known, and see-through colours flattened onto their backdrop.
#include <gtest/gtest.h>

#include "engine/ui/contrast.h"

using engine::Color;
using engine::contrastRatio;

TEST(Contrast, RatiosOfKnownPairs) {
    constexpr Color kWhite{1, 1, 1, 1}, kBlack{0, 0, 0, 1};
    struct Case {
        Color a, b;
        float ratio;
    };
    const Case cases[] = {
        {kBlack, kWhite, 21},
        {kWhite, kWhite, 1},
        // #777777 on white: just under the 4.5 that body text needs.
        {{0x77 / 255.0f, 0x77 / 255.0f, 0x77 / 255.0f, 1}, kWhite, 4.48f},
        // Pure red on white (luminance 0.2126).
        {{1, 0, 0, 1}, kWhite, 3.998f},
        // White on the menu's amber: the reading the playtest found too low.
        {kWhite, {1.0f, 0xb3 / 255.0f, 0, 1}, 1.795f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01f);
        EXPECT_FLOAT_EQ(contrastRatio(c.a, c.b), contrastRatio(c.b, c.a)) << "the order does not matter";
    }
    // Alpha plays no part; out-of-range channels count as their nearest end.
    EXPECT_FLOAT_EQ(contrastRatio({0, 0, 0, 0.1f}, kWhite), 21);
    EXPECT_FLOAT_EQ(contrastRatio({-1, -1, -1, 1}, {2, 2, 2, 1}), 21);
}

TEST(Contrast, SeeThroughColoursBlendOverTheirBackdrop) {
    Color c = engine::over({0, 0, 0, 0.5f}, {1, 1, 1, 1});
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.a, 1);
    EXPECT_EQ(engine::over({0.2f, 0.4f, 0.6f, 1}, {1, 1, 1, 1}), (Color{0.2f, 0.4f, 0.6f, 1}));
}
