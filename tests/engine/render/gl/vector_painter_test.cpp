// Shapes as triangles, judged by what they would put on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/ui/icon.h"
#include "render/gl/ui_icons.h"
#include "render/gl/vector_painter.h"
#include "ui_sample.h"

using engine::Color;
using engine::Icon;
using engine::PixelRect;
using engine::Vec2;
using namespace engine::gfx;
using test::sample;

namespace {

float area(const std::vector<Vec2>& poly, const std::vector<int>& tris) {
    float sum = 0;
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        Vec2 a = poly[static_cast<std::size_t>(tris[i])], b = poly[static_cast<std::size_t>(tris[i + 1])],
             c = poly[static_cast<std::size_t>(tris[i + 2])];
        sum += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return sum;
}

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

}  // namespace

TEST(Triangulate, CoversSimplePolygonsExactly) {
    struct Case {
        const char* name;
        std::vector<Vec2> poly;
        float area;
    };
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
        float a = engine::kPi * static_cast<float>(i) / 5;
        float r = i % 2 ? 4.0f : 10.0f;
        star.push_back({std::cos(a) * r, std::sin(a) * r});
    }
    // Each of the star's ten triangles from the centre: half of r1 * r2 * sin(36 degrees).
    float starArea = 10 * 0.5f * 10 * 4 * std::sin(engine::kPi / 5);
    const Case cases[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100},
        {"square the other way round", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 100},
        {"an L", {{0, 0}, {4, 0}, {4, 6}, {10, 6}, {10, 10}, {0, 10}}, 64},
        // A house with a door cut into its bottom edge: no point sees all of it.
        {"a notch", {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 4}, {4, 4}, {4, 10}, {0, 10}}, 88},
        {"a star", star, starArea},
        // The home icon: a roof with eaves over a body with a door.
        {"a house", {{50, 8}, {94, 48}, {82, 48}, {82, 90}, {60, 90}, {60, 64}, {40, 64}, {40, 90}, {18, 90}, {18, 48}, {6, 48}},
         3928},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> tris = triangulate(c.poly);
        EXPECT_EQ(tris.size(), (c.poly.size() - 2) * 3);
        EXPECT_NEAR(area(c.poly, tris), c.area, c.area * 1e-4f);
    }
}

TEST(VectorPainter, RoundedRectsHaveRoundCornersSoftEdgesAndGradients) {
    std::vector<UiVertex> v;
    VectorPainter paint(v, {0.5f, 0.5f});
    const PixelRect r{100, 100, 200, 80};
    paint.roundedRect(r, 20, Paint::vertical(kRed, kBlue, r.y, r.y + r.height));

    EXPECT_FLOAT_EQ(sample(v, {200, 140}).a, 1);
    EXPECT_EQ(sample(v, {101.5f, 101.5f}).a, 0) << "the corner is cut round";
    EXPECT_FLOAT_EQ(sample(v, {106, 140}).a, 1);
    // An edge on a pixel boundary stays sharp: the pixel centres either side
    // are wholly in and wholly out, and the fade runs linearly between.
    EXPECT_FLOAT_EQ(sample(v, {200, 100.5f}).a, 1);
    EXPECT_EQ(sample(v, {200, 99.5f}).a, 0);
    EXPECT_NEAR(sample(v, {200.3f, 100.25f}).a, 0.75f, 1e-3f);
    EXPECT_GT(sample(v, {200, 102}).r, 0.95f);
    EXPECT_GT(sample(v, {200, 178}).b, 0.95f);
    EXPECT_NEAR(sample(v, {200, 140}).r, 0.5f, 1e-3f);

    // Radii past half the shorter side make a pill, never a shape inside out.
    v.clear();
    paint.roundedRect(r, 500, Paint::flat(kRed));
    EXPECT_FLOAT_EQ(sample(v, {200, 140}).a, 1);
    EXPECT_EQ(sample(v, {105, 105}).a, 0);
    EXPECT_FLOAT_EQ(sample(v, {141, 140}).a, 1);
}

TEST(VectorPainter, FramesShadowsAndStrokes) {
    std::vector<UiVertex> v;
    VectorPainter paint(v, {0.5f, 0.5f});
    const PixelRect r{0, 0, 100, 100};
    paint.roundedFrame(r, 10, 6, Paint::flat(kRed));
    EXPECT_FLOAT_EQ(sample(v, {50, 3}).a, 1);
    EXPECT_EQ(sample(v, {50, 7}).a, 0) << "the frame leaves the middle empty";
    EXPECT_EQ(sample(v, {50, 50}).a, 0);

    v.clear();
    paint.softRect(r, 0, 20, kRed);
    EXPECT_FLOAT_EQ(sample(v, {50, 50}).a, 1);
    float inside = sample(v, {50, 5}).a, edge = sample(v, {50, 0}).a, out = sample(v, {50, -5}).a;
    EXPECT_GT(inside, edge);
    EXPECT_GT(edge, out);
    EXPECT_GT(out, 0);
    EXPECT_EQ(sample(v, {50, -11}).a, 0);

    v.clear();
    const std::vector<Vec2> line{{10, 50}, {90, 50}};
    paint.stroke(line, 8, Paint::flat(kRed));
    EXPECT_FLOAT_EQ(sample(v, {50, 53}).a, 1);
    EXPECT_EQ(sample(v, {50, 55}).a, 0);
    EXPECT_FLOAT_EQ(sample(v, {7, 50}).a, 1) << "round caps reach past the ends";
}

// Every icon lies inside its square, covers a fair share of it at both ends of
// its sizes, and none draws the same as another.
TEST(Icons, EachDrawsItsOwnShapeInsideItsSquare) {
    std::set<std::vector<bool>> shapes;
    for (std::size_t i = 1; i < engine::kIconNames.size(); ++i) {
        auto icon = static_cast<Icon>(i);
        SCOPED_TRACE(std::string(engine::kIconNames[i]));
        for (float side : {24.0f, 200.0f}) {
            std::vector<UiVertex> v;
            VectorPainter paint(v, {0.5f, 0.5f});
            // A wide rectangle: the icon takes the square in its middle.
            const PixelRect r{10, 20, side * 2, side};
            drawIcon(paint, icon, r, {1, 1, 1, 1});
            ASSERT_FALSE(v.empty());
            for (const UiVertex& p : v) {
                if (p.color.a <= 0) continue;
                EXPECT_GE(p.x, r.x + side * 0.5f - 1);
                EXPECT_LE(p.x, r.x + side * 1.5f + 1);
                EXPECT_GE(p.y, r.y - 1);
                EXPECT_LE(p.y, r.y + side + 1);
            }
            constexpr int kGrid = 16;
            std::vector<bool> covered;
            int count = 0;
            for (int y = 0; y < kGrid; ++y)
                for (int x = 0; x < kGrid; ++x) {
                    Vec2 p{r.x + side * 0.5f + (static_cast<float>(x) + 0.5f) * side / kGrid,
                           r.y + (static_cast<float>(y) + 0.5f) * side / kGrid};
                    bool on = sample(v, p).a > 0.5f;
                    covered.push_back(on);
                    count += on;
                }
            EXPECT_GT(count, kGrid * kGrid / 10);
            EXPECT_LT(count, kGrid * kGrid * 9 / 10);
            if (side > 100) {
                EXPECT_TRUE(shapes.insert(covered).second) << "looks like another icon";
            }
        }
    }
}

TEST(Icons, CoinIsGoldWhateverItsTintAndOthersTakeTheColour) {
    std::vector<UiVertex> v;
    VectorPainter paint(v, {0.5f, 0.5f});
    drawIcon(paint, Icon::Coin, {0, 0, 100, 100}, {1, 1, 1, 1});
    Color face = sample(v, {50, 20});
    EXPECT_GT(face.r, 0.9f);
    EXPECT_GT(face.g, 0.7f);
    EXPECT_LT(face.b, 0.5f);

    v.clear();
    drawIcon(paint, Icon::Star, {0, 0, 100, 100}, kBlue);
    EXPECT_EQ(sample(v, {50, 54}).b, 1);
    EXPECT_EQ(sample(v, {50, 54}).r, 0);
}
