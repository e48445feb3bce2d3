// Text layout with the game's font: widths that follow the glyphs and the size,
// line breaks, fallbacks for what the atlas lacks, and clear errors for files
// that are not fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string_view>

#include "render/gl/font_atlas.h"

using namespace engine::gfx;

namespace {

const FontAtlas& font() {
    static const FontAtlas f = FontAtlas::load(GFX_FONT_FILE);
    return f;
}

float width(const std::string& s, float size = 32, float maxWidth = 0) {
    return layoutText(font(), s, size, maxWidth).width();
}

}  // namespace

TEST(TextLayout, WidthFollowsTheGlyphsAndTheSize) {
    EXPECT_GT(width("WWW"), 2 * width("iii"));
    EXPECT_NEAR(width("Peekaboo", 64), 2 * width("Peekaboo", 32), 0.01f);
    EXPECT_NEAR(width("ab"), width("a") + width("b"), 0.01f);
    EXPECT_NEAR(width("LEVEL 01  "), width("LEVEL 01"), 0.01f);  // trailing spaces do not count
    TextBlock empty = layoutText(font(), "", 32);
    EXPECT_EQ(empty.width(), 0);
    EXPECT_TRUE(empty.glyphs.empty());
    EXPECT_TRUE(layoutText(font(), "abc", 0).lines.empty());
}

TEST(TextLayout, LinesBreakAtNewlinesAndBeforeWordsThatOverflow) {
    TextBlock two = layoutText(font(), "Search\nRoom", 32);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_NEAR(two.lines[1].width, width("Room"), 0.01f);
    EXPECT_NEAR(two.height(), 2 * two.lineHeight, 1e-4f);

    const std::string text = "No video available right now. Please try again later.";
    float limit = width("No video available");
    TextBlock wrapped = layoutText(font(), text, 32, limit);
    EXPECT_GE(wrapped.lines.size(), 3u);
    for (const TextLine& line : wrapped.lines) EXPECT_LE(line.width, limit + 0.01f);
    EXPECT_NEAR(wrapped.lines[0].width, limit, 0.01f);

    // A word wider than the limit keeps a line of its own rather than vanishing.
    TextBlock narrow = layoutText(font(), "a Peekaboo b", 32, width("Pee"));
    ASSERT_EQ(narrow.lines.size(), 3u);
    EXPECT_NEAR(narrow.lines[1].width, width("Peekaboo"), 0.01f);
}

// Larger text grows a label only as far as it still fits its rectangle as well
// as at its own size; it never shrinks below that size.
TEST(TextLayout, FittedPixelsGrowOnlyWhileTheLabelStillFits) {
    const float own = 32;
    const float wide = width("BACK", own);
    const float tall = layoutText(font(), "BACK", own).height();
    struct Case {
        const char* what;
        float scale, width, height, atLeast, atMost;
    };
    const Case cases[] = {
        {"room to spare: the full scale", 1.25f, wide * 3, tall * 3, 40, 40},
        {"no scale asked", 1, wide * 3, tall * 3, 32, 32},
        {"a box just its own size: no larger", 1.25f, wide + 1, tall + 1, 32, 32.5f},
        {"room for some of the growth", 1.25f, wide * 1.1f, tall * 3, 34, 35.5f},
        {"a box already too small keeps the own size", 1.25f, wide * 0.5f, tall * 0.5f, 32, 32.5f},
    };
    for (const Case& c : cases) {
        const float px = fittedPixels(font(), "BACK", own, c.scale, c.width, c.height);
        EXPECT_GE(px, c.atLeast) << c.what;
        EXPECT_LE(px, c.atMost) << c.what;
    }
    // A caption that wraps to two lines at its own size keeps two, not three.
    const float box = width("Reduced motion", own) * 0.7f;
    const std::size_t lines = layoutText(font(), "Reduced motion", own, box).lines.size();
    const float px = fittedPixels(font(), "Reduced motion", own, 1.5f, box, 1000);
    EXPECT_EQ(layoutText(font(), "Reduced motion", px, box).lines.size(), lines);
}

TEST(TextLayout, MissingGlyphsAndBrokenBytesShowAsQuestionMarks) {
    EXPECT_TRUE(font().has(U'é'));
    EXPECT_TRUE(font().has(U'…'));
    EXPECT_NEAR(width("caf\xC3\xA9"), width("cafe") - width("e") + width("\xC3\xA9"), 0.01f);
    EXPECT_NEAR(width("\xE5\xAE\xB6"), width("?"), 0.01f);   // a CJK glyph the atlas lacks
    EXPECT_NEAR(width("a\xFF" "b"), width("a?b"), 0.01f);      // not UTF-8
    EXPECT_NEAR(width("\xC3"), width("?"), 0.01f);             // cut short
    EXPECT_EQ(decodeUtf8("A\xC3\xA9\xE2\x80\xA6"), std::u32string(U"Aé…"));
}

TEST(FontAtlas, HoldsAWhiteBlockForPlainRectangles) {
    const FontAtlas& f = font();
    engine::Vec2 uv = f.whiteUv();
    auto x = static_cast<std::size_t>(uv.x * static_cast<float>(f.width()));
    auto y = static_cast<std::size_t>(uv.y * static_cast<float>(f.height()));
    EXPECT_EQ(f.pixels()[y * static_cast<std::size_t>(f.width()) + x], 255);
}

TEST(FontAtlas, FilesThatAreNotFontsAreNamedErrors) {
    auto dir = std::filesystem::temp_directory_path() / "gfx-font-test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "notes.ttf") << "not a font at all";
    for (auto path : {dir / "missing.ttf", dir / "notes.ttf"}) {
        try {
            FontAtlas::load(path);
            ADD_FAILURE() << path << " loaded";
        } catch (const FontError& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(FontAtlas, HalvingsAverageAndKeepOddEdges) {
    // 3x2: the odd column repeats into its own halving.
    const std::vector<std::uint8_t> px{0, 255, 100, 255, 0, 100};
    std::vector<CoverageLevel> levels = halvings(3, 2, px, 4);
    ASSERT_EQ(levels.size(), 1u) << "one texel high after the first halving, one wide: no further level";
    EXPECT_EQ(levels[0].width, 1);
    EXPECT_EQ(levels[0].height, 1);
    EXPECT_EQ(levels[0].pixels[0], 128);

    // One texel wide: its column is read twice, each texel two rows' mean.
    const std::vector<std::uint8_t> column{10, 30, 200, 100};
    std::vector<CoverageLevel> narrow = halvings(1, 4, column, 1);
    ASSERT_EQ(narrow.size(), 1u);
    EXPECT_EQ(narrow[0].width, 1);
    EXPECT_EQ(narrow[0].pixels, (std::vector<std::uint8_t>{20, 150}));

    std::vector<CoverageLevel> atlas = halvings(font().width(), font().height(), font().pixels(), 3);
    ASSERT_EQ(atlas.size(), 3u);
    EXPECT_EQ(atlas[2].width, font().width() / 8);
    EXPECT_EQ(atlas[2].height, font().height() / 2 / 2 / 2);
}

// A page bakes the font a share a call: whatever the shares, the same glyphs
// with the same measures as one bake, and a file that is no font fails at once.
TEST(FontAtlas, BakedInSharesHoldsTheSameGlyphs) {
    const FontAtlas& whole = font();
    for (double budgetMs : {0.0, 1.0, 1000.0}) {
        FontBake bake(GFX_FONT_FILE);
        int calls = 1;
        while (!bake.next(budgetMs)) ++calls;
        EXPECT_TRUE(bake.next(budgetMs)) << "done stays done";
        if (budgetMs == 0) {
            EXPECT_GT(calls, 10) << "a few glyphs a call";
        }
        FontAtlas shared = bake.take();
        EXPECT_EQ(shared.width(), whole.width());
        EXPECT_EQ(shared.height(), whole.height());
        EXPECT_FLOAT_EQ(shared.lineHeight(), whole.lineHeight());
        EXPECT_FLOAT_EQ(shared.ascent(), whole.ascent());
        for (char32_t c : std::u32string_view(U"AQgjy?09\u00e9\u2026")) {
            ASSERT_EQ(shared.has(c), whole.has(c)) << static_cast<unsigned>(c);
            const Glyph& a = shared.glyph(c);
            const Glyph& b = whole.glyph(c);
            EXPECT_FLOAT_EQ(a.advance, b.advance);
            EXPECT_FLOAT_EQ(a.x1 - a.x0, b.x1 - b.x0);
            EXPECT_FLOAT_EQ(a.y1 - a.y0, b.y1 - b.y0);
        }
        EXPECT_FLOAT_EQ(layoutText(shared, "Peekaboo House", 32).width(), width("Peekaboo House"));
    }
    EXPECT_THROW(FontBake(std::filesystem::path("/nonexistent/font.ttf")), FontError);
}

// Smaller labels sample the halvings, where a texel covers four of the atlas:
// every glyph keeps a clear border, so none takes in a piece of its neighbour.
TEST(FontAtlas, GlyphsKeepAClearBorder) {
    const int w = font().width(), h = font().height();
    auto at = [&](int x, int y) { return font().pixels()[static_cast<std::size_t>(y) * w + x]; };
    for (char32_t c : {U'A', U'W', U'g', U'j', U'@', U'é'}) {
        const Glyph& g = font().glyph(c);
        int x0 = static_cast<int>(g.u0 * w), x1 = static_cast<int>(g.u1 * w);
        int y0 = static_cast<int>(g.v0 * h), y1 = static_cast<int>(g.v1 * h);
        int most = 0;  // the brightest texel two and three texels outside the glyph
        auto look = [&](int x, int y) {
            if (x >= 0 && y >= 0 && x < w && y < h) most = std::max(most, static_cast<int>(at(x, y)));
        };
        for (int ring = 2; ring <= 3; ++ring) {
            for (int x = x0 - ring; x <= x1 + ring; ++x) look(x, y0 - ring), look(x, y1 + ring);
            for (int y = y0 - ring; y <= y1 + ring; ++y) look(x0 - ring, y), look(x1 + ring, y);
        }
        EXPECT_EQ(most, 0) << static_cast<int>(c);
    }
}
