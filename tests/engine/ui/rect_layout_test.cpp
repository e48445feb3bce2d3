// Layout rectangles: anchors, pivots, sizes and offsets on a desktop screen and
// a phone held upright, nesting, the root's scale modes and the draw order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/rect_layout.h"
#include "support/test_runtime.h"

using engine::PixelRect;
using engine::RectLayout;
using engine::UiRoot;
using engine::UiScaleMode;
using engine::Vec2;

namespace {

// Same size as the roots' reference resolution, so one unit is one pixel and the desktop
// expectations can be read straight from the scene's numbers.
constexpr Vec2 kDesktop{1920, 1080};
constexpr Vec2 kPortrait{720, 1280};  // shorter side 720: 2/3 pixel per unit

// The tolerance covers expected values written as thirds cut to three decimals. All four checks
// are non-fatal, so a failure shows every wrong side along with its label.
void expectRect(const PixelRect& got, const PixelRect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
    EXPECT_NEAR(got.width, want.width, 0.01f) << what;
    EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}

struct LayoutCase {
    const char* what;
    // The object must be named "W", because the test looks it up by that path.
    const char* object;  // the widget under the root, as a scene file writes it
    PixelRect desktop;
    PixelRect portrait;
};

// RuntimeTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class Layouts : public test::RuntimeTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layouts, RectOnBothScreens) {
    // With "shorterSide" the portrait screen gives 720 / 1080 = 2/3 pixel per unit, while its
    // parent rectangle is still the full 720 by 1280.
    writeFile("Main.scene", std::string(R"({ "scene": "Main", "objects": [ { "name": "Ui", "components": [
        { "class": "UiRoot", "referenceResolution": [1920, 1080], "scaleMode": "shorterSide" } ],
        "children": [ )") + GetParam().object + " ] } ] }");
    load("Main");
    auto* layout = find("Main/Ui/W").get<RectLayout>();
    // Fatal on purpose: the next lines dereference the pointer.
    ASSERT_NE(layout, nullptr);
    // A side is the anchor span plus the scaled size, placed so that the pivot meets the anchor
    // point plus the offset. For the top bar the width is 1920 - 40 = 1880 and the left edge 960 -
    // 940 = 20.
    expectRect(layout->screenRect(kDesktop), GetParam().desktop, std::string(GetParam().what) + " on desktop");
    // The same loaded scene is measured again with only the screen size changed. The top bar
    // becomes 720 - 40 * 2/3 = 693.333 wide and starts at 360 - 346.667 = 13.333.
    expectRect(layout->screenRect(kPortrait), GetParam().portrait, std::string(GetParam().what) + " on portrait");
}

// Some portrait numbers, worked out. Fitted panel: 1500 units are 1000 pixels, so both sides
// shrink by 0.72 to 720 by 144, and y is (1280 - 144) / 2 = 568. Upright anchors: the size doubles
// to 266.667 by 133.333, but the offset does not, so y is 256 + 20 - 66.667 = 209.333. Oversized
// insets: 1920 - 5000 is negative, so the width becomes 0 and x stays at the pivot, 960.
INSTANTIATE_TEST_SUITE_P(
    Cases, Layouts,
    ::testing::Values(
        LayoutCase{"centred", R"({ "name": "W", "components": [ { "class": "RectLayout", "size": [200, 100] } ] })",
                   {860, 490, 200, 100}, {293.333f, 606.667f, 133.333f, 66.667f}},
        LayoutCase{"bottom right corner, pivot on the corner",
                   R"({ "name": "W", "components": [ { "class": "RectLayout", "anchorMin": [1, 1],
                        "anchorMax": [1, 1], "pivot": [1, 1], "offset": [-20, -20], "size": [100, 50] } ] })",
                   {1800, 1010, 100, 50}, {640, 1233.333f, 66.667f, 33.333f}},
        LayoutCase{"top bar stretched across, inset at both sides",
                   R"({ "name": "W", "components": [ { "class": "RectLayout", "anchorMin": [0, 0],
                        "anchorMax": [1, 0], "pivot": [0.5, 0], "offset": [0, 10], "size": [-40, 120] } ] })",
                   {20, 10, 1880, 120}, {13.333f, 6.667f, 693.333f, 80}},
        LayoutCase{"full stretch with a margin",
                   R"({ "name": "W", "components": [ { "class": "RectLayout", "anchorMin": [0, 0],
                        "anchorMax": [1, 1], "size": [-100, -100] } ] })",
                   {50, 50, 1820, 980}, {33.333f, 33.333f, 653.333f, 1213.333f}},
        LayoutCase{"insets wider than the parent shrink to nothing at the pivot",
                   R"({ "name": "W", "components": [ { "class": "RectLayout", "anchorMin": [0, 0],
                        "anchorMax": [1, 1], "size": [-5000, 0] } ] })",
                   {960, 0, 0, 1080}, {360, 0, 0, 1280}},
        LayoutCase{"object scale shrinks about the pivot",
                   R"({ "name": "W", "scale": 0.5, "components": [ { "class": "RectLayout", "anchorMin": [0, 0],
                        "anchorMax": [0, 0], "pivot": [0, 0], "offset": [100, 100], "size": [200, 100] } ] })",
                   {100, 100, 100, 50}, {66.667f, 66.667f, 66.667f, 33.333f}},
        LayoutCase{"a panel too wide for a phone upright shrinks whole to fit",
                   R"({ "name": "W", "components": [ { "class": "RectLayout", "size": [1500, 300],
                        "fitInParent": true } ] })",
                   {210, 390, 1500, 300}, {0, 568, 720, 144}},
        LayoutCase{"upright anchors, offset and scale only where the parent is taller than wide",
                   R"({ "name": "W", "components": [ { "class": "RectLayout", "anchorMin": [0.1, 0.5],
                        "anchorMax": [0.1, 0.5], "size": [200, 100], "upright": true,
                        "uprightAnchorMin": [0.5, 0.2], "uprightAnchorMax": [0.5, 0.2],
                        "uprightOffset": [0, 30], "uprightScale": 2 } ] })",
                   {92, 490, 200, 100}, {226.667f, 209.333f, 266.667f, 133.333f}},
        LayoutCase{"an upright size of its own where the parent is taller than wide",
                   R"({ "name": "W", "components": [ { "class": "RectLayout", "size": [200, 100], "upright": true,
                        "uprightSize": [600, 300] } ] })",
                   {860, 490, 200, 100}, {160, 540, 400, 200}},
        LayoutCase{"upright anchors unused unless asked for",
                   R"({ "name": "W", "components": [ { "class": "RectLayout", "size": [200, 100],
                        "uprightAnchorMin": [0, 0], "uprightAnchorMax": [0, 0], "uprightSize": [9, 9],
                        "uprightScale": 3 } ] })",
                   {860, 490, 200, 100}, {293.333f, 606.667f, 133.333f, 66.667f}}));

class Nesting : public test::RuntimeTest {};

TEST_F(Nesting, ChildSitsInParentRectAndScalesWithIt) {
    // Group has no RectLayout, so Icon has to find its parent rectangle past it, in Bar. Big
    // carries an object scale of 2 to show what a child inherits.
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [ { "name": "Ui", "components": [
        { "class": "UiRoot", "referenceResolution": [1920, 1080] } ], "children": [
        { "name": "Bar", "components": [ { "class": "RectLayout", "anchorMin": [0, 0], "anchorMax": [1, 0],
            "pivot": [0.5, 0], "offset": [0, 10], "size": [-40, 120] } ], "children": [
          { "name": "Group", "children": [ { "name": "Icon", "components": [ { "class": "RectLayout",
              "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5], "offset": [10, 0], "size": [50, 50] } ] } ] } ] },
        { "name": "Big", "scale": 2, "components": [ { "class": "RectLayout", "anchorMin": [0, 0],
            "anchorMax": [0, 0], "pivot": [0, 0], "size": [100, 100] } ], "children": [
          { "name": "Dot", "components": [ { "class": "RectLayout", "anchorMin": [0, 0], "anchorMax": [0, 0],
              "pivot": [0, 0], "offset": [10, 10], "size": [10, 10] } ] } ] } ] } ] })");
    load("Main");
    auto& icon = *find("Main/Ui/Bar/Group/Icon").get<RectLayout>();
    // Bar is {20, 10, 1880, 120}. Icon hangs on its left edge at mid height: x = 20 + 10 = 30 and
    // y = 10 + 60 - 25 = 45.
    expectRect(icon.screenRect(kDesktop), {30, 45, 50, 50}, "icon on desktop");
    // Bar is {13.333, 6.667, 693.333, 80} here, so x = 13.333 + 6.667 = 20 and y = 6.667 + 40 -
    // 16.667 = 30.
    expectRect(icon.screenRect(kPortrait), {20, 30, 33.333f, 33.333f}, "icon on portrait");
    // A doubled parent doubles its children's units as well as its own size.
    auto& dot = *find("Main/Ui/Big/Dot").get<RectLayout>();
    // Dot's offset of 10 and size of 10 both count double, which gives 20 for each number.
    expectRect(dot.screenRect(kDesktop), {20, 20, 20, 20}, "dot in a doubled parent");
    // The root is found through Group as well, though that object has no layout of its own.
    EXPECT_EQ(icon.root(), find("Main/Ui").get<UiRoot>());
}

struct ScaleCase {
    UiScaleMode mode;
    Vec2 screen;
    float expected;
    // Cases that leave this out pass a zero size, which means the root has no upright reference
    // and uses referenceResolution alone.
    Vec2 upright{};  // the root's uprightReference
};

class ScaleModes : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleModes, PixelsPerReferenceUnit) {
    // The root stands alone, without a runtime or a scene, since the factor depends only on its
    // fields and the screen size passed in.
    UiRoot root;
    root.referenceResolution = {1920, 1080};
    root.scaleMode = GetParam().mode;
    root.uprightReference = GetParam().upright;
    // The table rounds its factors to five decimals, hence the tolerance.
    EXPECT_NEAR(root.scaleFactor(GetParam().screen), GetParam().expected, 1e-4f);
}

// Fit takes the smaller of the two side ratios, with the reference turned to match the screen. At
// 1024 x 768 that is min(1024 / 1920, 768 / 1080) = 0.53333, and at 1080 x 1600 min(1080 / 1080,
// 1600 / 1920) = 0.83333. With the upright reference 720 x 1280, a 768 x 1024 screen gives
// min(1.06667, 0.8) = 0.8, while ShorterSide at 390 x 844 gives 390 / 720 = 0.54167.
INSTANTIATE_TEST_SUITE_P(Modes, ScaleModes,
                         ::testing::Values(
                             // A phone held upright keeps landscape-sized buttons by its short side.
                             ScaleCase{UiScaleMode::ShorterSide, {1080, 1920}, 1},
                             ScaleCase{UiScaleMode::Width, {1080, 1920}, 0.5625f},
                             ScaleCase{UiScaleMode::Height, {1080, 1920}, 1.77778f},
                             ScaleCase{UiScaleMode::Pixels, {1080, 1920}, 1},
                             ScaleCase{UiScaleMode::ShorterSide, {2560, 1440}, 1.33333f},
                             ScaleCase{UiScaleMode::ShorterSide, {960, 540}, 0.5f},
                             // Fit: a wide phone and 16:9 go by the short side, a 4:3 tablet by
                             // its width (1920 units across), a phone upright by its width (1080).
                             ScaleCase{UiScaleMode::Fit, {844, 390}, 0.36111f},
                             ScaleCase{UiScaleMode::Fit, {1280, 720}, 0.66667f},
                             ScaleCase{UiScaleMode::Fit, {1024, 768}, 0.53333f},
                             ScaleCase{UiScaleMode::Fit, {390, 844}, 0.36111f},
                             ScaleCase{UiScaleMode::Fit, {1080, 1600}, 0.83333f},
                             // An upright reference of its own: by width on a phone held upright,
                             // never cut off at the bottom of a squarer tablet (Fit), and no part
                             // on a landscape screen.
                             ScaleCase{UiScaleMode::ShorterSide, {390, 844}, 0.54167f, {720, 1280}},
                             ScaleCase{UiScaleMode::Fit, {768, 1024}, 0.8f, {720, 1280}},
                             ScaleCase{UiScaleMode::ShorterSide, {844, 390}, 0.36111f, {720, 1280}}));

TEST(ScaleModes, ReferenceWithoutAreaFallsBackToPixels) {
    UiRoot root;
    // One side of zero is enough to make the reference unusable. The factor is then exactly 1, so
    // no layout is scaled by a ratio with a zero divisor.
    root.referenceResolution = {0, 1080};
    EXPECT_EQ(root.scaleFactor({1080, 1920}), 1);
}

class DrawOrder : public test::RuntimeTest {};

TEST_F(DrawOrder, HierarchyOrderActiveWidgetsUnderRootsThenTheSurvivingScene) {
    // Each object that must be missing has its own reason: Loose has no root above it, A2 is
    // inactive, and Plain has no layout. Plain's child B must still be listed.
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Loose", "components": [ { "class": "RectLayout" } ] },
      { "name": "Overlay", "components": [ { "class": "UiRoot" } ],
        "children": [ { "name": "Spinner", "components": [ { "class": "RectLayout" } ] } ] },
      { "name": "Ui", "components": [ { "class": "UiRoot" } ], "children": [
        { "name": "A", "components": [ { "class": "RectLayout" } ], "children": [
          { "name": "A1", "components": [ { "class": "RectLayout" } ] },
          { "name": "A2", "active": false, "components": [ { "class": "RectLayout" } ] } ] },
        { "name": "Plain", "children": [ { "name": "B", "components": [ { "class": "RectLayout" } ] } ] } ] } ] })");
    load("Main");
    // Overlay stands before Ui in the scene file. Keeping it across loads moves it behind the
    // scene's own objects, so it is drawn last and ends up on top.
    rt->keepAcrossLoads(find("Main/Overlay"));
    std::vector<std::string> names;
    for (const auto& e : engine::layoutUi(*rt, kDesktop)) names.push_back(e.object->name());
    // Roots are listed too, each parent comes before its children, and one branch is finished
    // before the next: A, A1, then B.
    EXPECT_EQ(names, (std::vector<std::string>{"Ui", "A", "A1", "B", "Overlay", "Spinner"}));
}

TEST_F(DrawOrder, BadScaleModeIsALoadError) {
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Ui", "components": [ { "class": "UiRoot", "scaleMode": "stretch" } ] } ] })");
    // The bad value is reported through the log, so the load returns normally and the test can
    // look for the message.
    load("Main");
    // The message has to name the class and field, each accepted word and the word found. A new
    // scale mode changes this list, and this text with it.
    EXPECT_TRUE(log.contains("field UiRoot.scaleMode: expected one of \"shorterSide\", \"width\", \"height\", "
                             "\"pixels\", \"fit\", found \"stretch\""));
}

}  // namespace
