// The widgets as triangles: fills clipped to their amount (radial ones too),
// buttons in their display colour and look, sliders' handles at their value,
// labels centred with their decorations, all in hierarchy order.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "render/gl/ui_mesh.h"
#include "support/test_runtime.h"
#include "ui_sample.h"

using engine::Color;
using engine::FillDirection;
using engine::PixelRect;
using namespace engine::gfx;
using test::sample;

namespace {

// Loaded once, at the first call, and kept for the whole run, so the pointer each test hands to
// buildUiMesh stays valid and the file is read a single time.
const FontAtlas& font() {
    static const FontAtlas f = FontAtlas::load(GFX_FONT_FILE);
    return f;
}

// One pixel a unit, widgets pinned by their top-left corner.
std::string widget(const std::string& name, int x, int y, int w, int h, const std::string& component) {
    // The component goes in as raw JSON text, so the caller must pass one complete object. Anchors
    // and pivot of zero make the offset the widget's top-left corner. The string has to end in "
    // }", because the test with the labelled button cuts off those two characters to add children.
    return R"({ "name": ")" + name + R"(", "components": [ { "class": "RectLayout", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "offset": [)" +
           std::to_string(x) + ", " + std::to_string(y) + R"(], "size": [)" + std::to_string(w) + ", " + std::to_string(h) +
           "] }, " + component + " ] }";
}

// Takes widgets through the whole path: scene text, load, layout, triangles. The loaded scene
// stays in rt after build returns, so a test can find a component under "Ui/Canvas/", change it
// and mesh the same scene again.
class UiMeshTest : public test::RuntimeTest {
protected:
    std::vector<UiVertex> build(const std::string& widgets) {
        writeFile("Ui.scene", R"({ "scene": "Ui", "objects": [ { "name": "Canvas",
            "components": [ { "class": "UiRoot", "scaleMode": "pixels" } ], "children": [ )" + widgets + " ] } ] }");
        load("Ui");
        std::vector<UiVertex> out;
        // The layout gets a 1000 by 500 screen, and the canvas uses the "pixels" scale mode, so
        // the numbers given to widget() can be compared directly with vertex positions.
        buildUiMesh(engine::layoutUi(*rt, {1000, 500}), &font(), out);
        return out;
    }
};

// Adds up half the absolute cross product of each triangle, so winding does not matter.
// Overlapping triangles count twice: a total equal to the expected area also shows that a fill
// does not draw over itself.
float area(const std::vector<UiVertex>& v) {
    float sum = 0;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3)
        sum += std::abs((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y)) / 2;
    return sum;
}

// Takes in vertices of any alpha, so a feather ring that fades to nothing still widens the result.
// An empty list gives a negative size, which is why callers that filter vertices should check for
// emptiness first.
PixelRect bounds(const std::vector<UiVertex>& v) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const UiVertex& p : v) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

void expectNear(const PixelRect& got, const PixelRect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.width, want.width, 1e-3f);
    EXPECT_NEAR(got.height, want.height, 1e-3f);
}

}  // namespace

TEST(FilledRect, StraightFillsGrowFromTheirEdge) {
    const PixelRect r{100, 100, 400, 50};
    struct Case {
        FillDirection direction;
        bool reversed;
        float fill;
        PixelRect want;
    };
    // Y grows downwards, so half of a vertical fill starts at 100 + 25 = 125. Reversed, a quarter
    // of 400 is 100 wide and starts at 500 - 100 = 400. Amounts outside 0 to 1 are clamped: 3
    // gives the full rectangle and -1 a width of zero, not a negative one.
    const Case cases[] = {
        {FillDirection::Horizontal, false, 0.25f, {100, 100, 100, 50}},
        {FillDirection::Horizontal, true, 0.25f, {400, 100, 100, 50}},
        {FillDirection::Vertical, false, 0.5f, {100, 125, 400, 25}},  // from the bottom
        {FillDirection::Vertical, true, 0.5f, {100, 100, 400, 25}},
        {FillDirection::Horizontal, false, 3.0f, r},
        {FillDirection::Horizontal, false, -1.0f, {100, 100, 0, 50}},
    };
    for (const Case& c : cases) EXPECT_EQ(filledRect(r, c.direction, c.reversed, c.fill), c.want) << c.fill;
}

TEST_F(UiMeshTest, RadialFillCoversItsShareOfASquare) {
    // A sweep by angle covers the same share of a square's area only at multiples of an eighth. At
    // 0.125 it reaches the corner: a triangle of 100 * 100 / 2 = 5000, which is 40000 / 8. Other
    // amounts would need another formula for the expected area.
    for (float fill : {0.125f, 0.25f, 0.5f, 1.0f}) {
        SCOPED_TRACE(fill);
        auto v = build(widget("Timer", 100, 100, 200, 200,
                              R"({ "class": "FillImage", "fillDirection": "radial", "fill": )" + std::to_string(fill) + " }"));
        EXPECT_NEAR(area(v), 200 * 200 * fill, 1.0f);
        PixelRect b = bounds(v);
        EXPECT_GE(b.x, 100 - 1e-3f);
        EXPECT_LE(b.x + b.width, 300 + 1e-3f);
        EXPECT_GE(b.y, 100 - 1e-3f);
        EXPECT_LE(b.y + b.height, 300 + 1e-3f);
    }
    // Clockwise from the top: a quarter lies in the top-right corner.
    auto quarter = build(widget("Timer", 100, 100, 200, 200, R"({ "class": "FillImage", "fillDirection": "radial", "fill": 0.25 })"));
    // The square's centre is (200, 200), so the first quarter spans x 200 to 300 and y 100 to 200.
    // Reversed, it is mirrored to the left of the centre.
    expectNear(bounds(quarter), {200, 100, 100, 100});
    auto back = build(widget("Timer", 100, 100, 200, 200,
                             R"({ "class": "FillImage", "fillDirection": "radial", "fill": 0.25, "fillReversed": true })"));
    expectNear(bounds(back), {100, 100, 100, 100});
}

TEST_F(UiMeshTest, ButtonsDrawInTheirDisplayColourAndWidgetsInOrder) {
    auto v = build(widget("Back", 0, 0, 1000, 500, R"({ "class": "Image", "color": [0, 0, 1, 1] })") + ", " +
                   widget("Go", 10, 10, 100, 40, R"({ "class": "Button", "color": [1, 1, 1, 1] })") + ", " +
                   widget("Hidden", 10, 10, 100, 40, R"({ "class": "Image", "color": [1, 0, 0, 0] })"));
    // A plain rectangle is two triangles, six vertices. That puts Back at 0 to 5 and Go from 6 on,
    // which the colour checks here rely on.
    ASSERT_EQ(v.size(), 12u);  // two rectangles; the transparent one is left out
    EXPECT_EQ(v[0].color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(v[6].color, (Color{1, 1, 1, 1}));

    find("Ui/Canvas/Go").get<engine::Button>()->pointerDown();
    std::vector<UiVertex> held;
    buildUiMesh(engine::layoutUi(*rt, {1000, 500}), &font(), held);
    // The held colour is worked out while meshing: white times 0.78, with alpha left at 1. The
    // component's state is enough, so the scene is not loaded again.
    EXPECT_EQ(held[6].color, (Color{0.78f, 0.78f, 0.78f, 1}));
}

TEST_F(UiMeshTest, SliderHandleSitsAtTheValueAndShowsIt) {
    struct Case {
        std::string fields;
        float x, y;      // the handle's centre
        float minWidth;  // wider than round when it holds the value
    };
    // The centre is 100 + 400 * place, where place is the value's share of its range: 0.25 gives
    // 200, reversed 400, and 15 between 10 and 20 gives 300. At value 0 that would be 100, but the
    // handle is 20 wide and must stay inside, so it stops at 110. An x of -1 marks the case where
    // the centre depends on the label's width, and the right edge is checked instead.
    const Case cases[] = {{R"("value": 0.25)", 200, 310, 20},
                          {R"("value": 0.25, "reversed": true)", 400, 310, 20},
                          {R"("minValue": 10, "maxValue": 20, "value": 15)", 300, 310, 20},
                          {R"("value": 0.5, "valueLabel": "percent")", 300, 310, 30},
                          // At an end the handle stops inside the slider's rectangle.
                          {R"("value": 1, "valueLabel": "percent")", -1, 310, 30},
                          {R"("value": 0)", 110, 310, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        auto v = build(widget("Volume", 100, 300, 400, 20,
                              R"({ "class": "Slider", "handleColor": [1, 1, 1, 1], )" + c.fields + " }"));
        // The handle is the only white shape; its feather ring is white too,
        // half a pixel out on every side, so the centre stays put.
        std::vector<UiVertex> handle;
        // Alpha is ignored on purpose, so the transparent outer vertices of the feather are kept
        // too. The scene's handleColor must stay pure white and nothing else may be white, or the
        // bounds would take in other shapes.
        std::copy_if(v.begin(), v.end(), std::back_inserter(handle),
                     [](const UiVertex& p) { return p.color.r == 1 && p.color.g == 1 && p.color.b == 1; });
        ASSERT_FALSE(handle.empty());
        PixelRect b = bounds(handle);
        if (c.x >= 0) {
            EXPECT_NEAR(b.center().x, c.x, 1e-3f);
        } else {
            // The slider ends at 100 + 400 = 500, and the feather adds half a pixel.
            EXPECT_NEAR(b.x + b.width, 500.5f, 1e-3f) << "flush with the slider's end";
        }
        EXPECT_NEAR(b.center().y, c.y, 1e-3f);
        // The slider's height of 20 plus half a pixel of feather above and below.
        EXPECT_NEAR(b.height, 21, 1e-3f);
        EXPECT_GE(b.width, c.minWidth);
        EXPECT_GE(b.x, 100 - 0.5f - 1e-3f);
        EXPECT_LE(b.x + b.width, 500 + 0.5f + 1e-3f);
    }
}

TEST(SliderText, ShowsThePlaceOrTheValue) {
    engine::Slider s;
    s.minValue = 10, s.maxValue = 20;
    // 15.4 lies 5.4 of 10 along the range, hence "54%", while the number label shows the value
    // itself without its fraction. With no label kind chosen the text is empty.
    s.setValueQuietly(15.4f);
    EXPECT_EQ(s.valueText(), "");
    s.valueLabel = engine::SliderLabel::Percent;
    EXPECT_EQ(s.valueText(), "54%");
    s.valueLabel = engine::SliderLabel::Number;
    EXPECT_EQ(s.valueText(), "15");
}

TEST_F(UiMeshTest, LabelsAreCentredInTheirRectangle) {
    auto v = build(widget("Title", 100, 100, 600, 100, R"({ "class": "Text", "text": "PLAY", "fontSize": 40 })"));
    // One quad of six vertices per letter, with nothing extra for decorations that were not asked
    // for.
    ASSERT_EQ(v.size(), 4u * 6);
    PixelRect b = bounds(v);
    // The tolerances are wide because the bounds follow the glyphs' own shapes, which need not sit
    // evenly around the middle of the line.
    EXPECT_NEAR(b.center().x, 400, 3);
    EXPECT_NEAR(b.center().y, 150, 8);
    EXPECT_GT(b.height, 20);
    EXPECT_LT(b.height, 40);
}

TEST_F(UiMeshTest, PanelsTakeTheirLookFromTheSceneFile) {
    auto v = build(widget("Card", 100, 100, 200, 100,
                          R"({ "class": "Image", "color": [1, 0, 0, 1], "bottomColor": [0, 0, 1, 1], "cornerRadius": 30,
                               "outlineColor": [0, 1, 0, 1], "outlineWidth": 4,
                               "shadowColor": [0, 0, 0, 0.5], "shadowOffset": [0, 20], "shadowBlur": 4 })"));
    // The corner's arc has its centre at (130, 130), and this point is about 39.6 away from it,
    // past the radius of 30. The shadow, moved down by 20, starts at y 120, so it does not reach
    // here either and the alpha is exactly 0.
    EXPECT_EQ(sample(v, {102, 102}).a, 0) << "corner cut round";
    Color edge = sample(v, {200, 101.5f}), top = sample(v, {200, 110}), bottom = sample(v, {200, 190});
    EXPECT_EQ(edge.g, 1);
    EXPECT_GT(top.r, 0.8f);
    EXPECT_GT(bottom.b, 0.8f);
    Color shadow = sample(v, {200, 215});  // below the panel, inside its moved shadow
    // The panel ends at y 200 and its shadow at 220. This point is 5 above that end, clear of the
    // blur of 4, so the shadow has its full alpha.
    EXPECT_NEAR(shadow.a, 0.5f, 0.01f);
    EXPECT_EQ(shadow.r, 0);

    // A shade and a derived outline follow the colour, whoever sets it: a
    // prefab's look stays right on a placement of another colour.
    v = build(widget("Card", 100, 100, 200, 100,
                     R"({ "class": "Button", "color": [1, 0, 0, 1], "bottomShade": 0.5, "outlineWidth": 4 })"));
    find("Ui/Canvas/Card").get<engine::Button>()->color = {0, 1, 0, 1};
    v.clear();
    buildUiMesh(engine::layoutUi(*rt, {1000, 500}), &font(), v);
    // The shade runs from the full colour at the top to half of it at the bottom: 6 of 100 down
    // gives 1 - 0.03 = 0.97, and 94 down gives 0.53. The outline is a darker tone of the same new
    // green, with no red left from the loaded colour.
    EXPECT_NEAR(sample(v, {200, 106}).g, 0.97f, 0.01f);
    EXPECT_NEAR(sample(v, {200, 194}).g, 0.53f, 0.01f);
    EXPECT_NEAR(sample(v, {200, 101.5f}).g, 0.65f, 0.02f);
    EXPECT_EQ(sample(v, {200, 101.5f}).r, 0);
}

TEST_F(UiMeshTest, SelectedButtonsWearARingAndHeldOnesSinkWithTheirLabel) {
    const std::string label = R"(, "children": [ )" +
                              widget("Label", 0, 0, 200, 80, R"({ "class": "Text", "text": "GO", "fontSize": 40 })") +
                              " ] }";
    auto scene = [&](const std::string& fields) {
        std::string w = widget("Go", 100, 100, 200, 80,
                               R"({ "class": "Button", "color": [0.5, 0.5, 0.5, 1], "selectedColor": [1, 1, 0, 1], )" +
                                   fields + " }");
        // Dropping the closing " }" leaves the object open after its components, so the children
        // can be appended. The label text then closes it.
        return w.substr(0, w.size() - 2) + label;  // the label as its child
    };
    auto plain = build(scene(R"("cornerRadius": 10)"));
    auto chosen = build(scene(R"("cornerRadius": 10, "selected": true)"));
    Color ring = sample(chosen, {200, 102});
    EXPECT_EQ(ring.b, 0);
    EXPECT_EQ(ring.r, 1);
    EXPECT_EQ(sample(plain, {200, 102}).b, 0.5f);
    EXPECT_GT(chosen.size(), plain.size()) << "and the check badge";
    // This point lies outside the rounded corner, about 12.2 from the arc's centre at (290, 110)
    // with a radius of 10, so the button's face does not cover it.
    EXPECT_GT(sample(chosen, {297, 100}).a, 0.9f);

    // Only the loading matters here, so the result is dropped. The same scene is then meshed
    // before and after the press.
    build(scene(R"("shadowColor": [0, 0, 0, 0.5], "shadowOffset": [0, 10])"));
    std::vector<UiVertex> up, down;
    buildUiMesh(engine::layoutUi(*rt, {1000, 500}), &font(), up);
    find("Ui/Canvas/Go").get<engine::Button>()->pointerDown();
    buildUiMesh(engine::layoutUi(*rt, {1000, 500}), &font(), down);
    // The label is the last thing drawn: each of its two letters went down.
    ASSERT_GT(up.size(), 12u);
    // Guards the loop below: with fewer vertices, size() - i would wrap round to a huge index.
    ASSERT_GT(down.size(), 12u);
    // Counts from the back, since the letters come last and the vertices before them may differ in
    // number between the two states. The button sinks 6 of the shadow's 10.
    for (std::size_t i = 1; i <= 12; ++i) EXPECT_NEAR(down[down.size() - i].y - up[up.size() - i].y, 6, 1e-3f);
    // The sunken face starts at 106 and the shadow at 110, so nothing covers y 103.
    EXPECT_EQ(sample(down, {200, 103}).a, 0) << "the face left its top edge";

    // With no shadow to sink into, the held face shows a darker rim instead.
    build(scene(R"("cornerRadius": 10)"));
    find("Ui/Canvas/Go").get<engine::Button>()->pointerDown();
    std::vector<UiVertex> held;
    buildUiMesh(engine::layoutUi(*rt, {1000, 500}), &font(), held);
    EXPECT_LT(sample(held, {200, 102}).r, sample(held, {200, 120}).r - 0.1f);
}

TEST_F(UiMeshTest, LabelsCanHaveAnOutlineAShadowAndAPlate) {
    auto plain = build(widget("Hint", 100, 100, 600, 100, R"({ "class": "Text", "text": "HI", "fontSize": 40 })"));
    auto decorated = build(widget("Hint", 100, 100, 600, 100,
                                  R"({ "class": "Text", "text": "HI", "fontSize": 40, "outlineColor": [0, 0, 0, 1],
                                       "outlineWidth": 2, "shadowColor": [0, 0, 0, 0.5], "plate": [0, 0, 1, 1],
                                       "platePadding": [20, 10], "plateRadius": 0 })"));
    ASSERT_EQ(plain.size(), 2u * 6);
    // A plate, then the shadow, eight outline copies and the letters.
    std::vector<UiVertex> plate;
    std::copy_if(decorated.begin(), decorated.end(), std::back_inserter(plate),
                 [](const UiVertex& p) { return p.color.b == 1 && p.color.r == 0; });
    // One shadow, eight outline copies and the letters make ten times the plain text's 12
    // vertices, so 120 remain once the plate is taken away.
    EXPECT_EQ(decorated.size() - plate.size(), 10 * plain.size());
    // The plate is the text's size plus the padding, centred in the label.
    PixelRect b = bounds(plate);
    EXPECT_NEAR(b.center().x, 400, 1);
    EXPECT_NEAR(b.center().y, 150, 1);
    EXPECT_LT(b.width, 600);
    // The padding of 20 applies to both sides, hence 40.
    EXPECT_GT(b.width, bounds(plain).width + 40);
}

TEST_F(UiMeshTest, UnknownIconNamesTheKnownOnes) {
    build(widget("Coin", 0, 0, 50, 50, R"({ "class": "Image", "icon": "coins" })"));
    // A bad name is reported in the log and does not stop the load. Only the start of the list is
    // compared, so icons added after "lock" leave this test alone.
    EXPECT_TRUE(log.contains("field Image.icon: expected one of \"none\", \"coin\", \"lock\""));
    EXPECT_TRUE(log.contains("found \"coins\""));
}

TEST_F(UiMeshTest, PatternsStayInsideTheirPanelAndBounded) {
    for (const char* name : {"dots", "stars", "confetti"}) {
        SCOPED_TRACE(name);
        // At 0.001 an unlimited grid over 800 by 300 would have 800000 columns and 300000 rows.
        for (const char* spacing : {"40", "0.001"}) {
            auto v = build(widget("Back", 100, 100, 800, 300,
                                  std::string(R"({ "class": "Image", "color": [0, 0, 1, 1], "cornerRadius": 60, "pattern": ")") +
                                      name + R"(", "patternColor": [1, 1, 1, 1], "patternSpacing": )" + spacing + " }"));
            std::size_t shapes = 0;
            for (const UiVertex& p : v) {
                // Red tells the white pattern from the blue panel. Fully transparent vertices are
                // skipped because a feather may reach past the panel without showing.
                if (p.color.r == 0 || p.color.a <= 0) continue;  // the blue panel, or a fading edge
                ++shapes;
                EXPECT_TRUE(PixelRect({100, 100, 800, 300}).contains({p.x, p.y}));
            }
            // The counter holds vertices, not shapes, so this asks for more than twenty triangles.
            EXPECT_GT(shapes, 20u * 3);
            // A spacing next to nothing still draws a bounded number of shapes.
            EXPECT_LT(v.size(), 400000u);
        }
    }
}

// The largest lengths a scene file may write overflow once scaled: the looks
// they set stay drawable and small, never a count the file can run away with.
TEST_F(UiMeshTest, HugeLengthsStayBounded) {
    // Just under the largest float, about 3.4e38, so even doubling it gives infinity.
    const std::string huge = "3e38";
    auto v = build(widget("Card", 0, 0, 200, 100,
                          R"({ "class": "Button", "cornerRadius": )" + huge + R"(, "outlineWidth": )" + huge +
                              R"(, "shadowColor": [0, 0, 0, 1], "shadowBlur": )" + huge + R"(, "shadowOffset": [0, )" + huge +
                              R"(], "pattern": "stars", "patternSize": )" + huge + R"(, "patternSpacing": 1e-30 })") +
                   ", " +
                   widget("Tiny", 0, 200, 300, 100,
                          R"({ "class": "Image", "pattern": "dots", "patternSize": 1e-300, "patternSpacing": 1e-30 })") +
                   ", " +
                   widget("Volume", 0, 300, 200, 20,
                          R"({ "class": "Slider", "maxValue": )" + huge + R"(, "value": 5, "valueLabel": "percent" })") +
                   ", " +
                   widget("Hint", 0, 400, 200, 50,
                          R"({ "class": "Text", "text": "HI", "outlineColor": [0, 0, 0, 1], "outlineWidth": )" + huge +
                              R"(, "plate": [0, 0, 0, 1], "platePadding": [)" + huge + ", " + huge + R"(], "plateRadius": )" + huge + " }"));
    // The loader must accept these lengths without complaint, so the limits have to be kept while
    // meshing. The message is evaluated only on failure, so front() is not called on an empty log.
    ASSERT_TRUE(log.lines.empty()) << log.lines.front();
    EXPECT_LT(v.size(), 200000u);
    EXPECT_GT(sample(v, {100, 50}).a, 0.9f) << "the button itself is still drawn";
}
