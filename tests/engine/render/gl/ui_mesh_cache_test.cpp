// The UI's triangles kept from frame to frame: whatever changes on a widget,
// the cached build gives exactly the triangles a fresh build gives, and only
// the widgets that changed are tessellated again.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/text_scale.h"
#include "render/gl/ui_mesh.h"
#include "support/test_runtime.h"

using namespace engine;
using namespace engine::gfx;

namespace {

// The atlas is loaded on the first call and kept for the whole run, so every build in these tests,
// cached or not, gets a pointer to the same atlas.
const FontAtlas& font() {
    static const FontAtlas f = FontAtlas::load(GFX_FONT_FILE);
    return f;
}

// A menu in small: a button holding its label, a coin icon, a bar, a slider
// showing its value and a decorated hint.
const char* kScene = R"({ "scene": "Ui", "objects": [ { "name": "Canvas",
  "components": [ { "class": "UiRoot", "scaleMode": "pixels" } ], "children": [
  { "name": "Go", "components": [ { "class": "RectLayout", "offset": [0, -150], "size": [240, 80] },
      { "class": "Button", "color": [0.4, 0.8, 0.3, 1], "cornerRadius": 20, "shadowColor": [0, 0, 0, 0.4],
        "shadowOffset": [0, 8], "outlineWidth": 3 } ],
    "children": [ { "name": "Label", "components": [ { "class": "RectLayout", "size": [200, 60] },
      { "class": "Text", "text": "PLAY", "fontSize": 40, "color": [1, 1, 1, 1] } ] } ] },
  { "name": "Coin", "components": [ { "class": "RectLayout", "offset": [-300, 0], "size": [60, 60] },
      { "class": "Image", "icon": "coin", "color": [1, 1, 1, 1], "shadowColor": [0, 0, 0, 0.5], "shadowOffset": [0, 4] } ] },
  { "name": "Bar", "components": [ { "class": "RectLayout", "offset": [0, 0], "size": [300, 30] },
      { "class": "FillImage", "color": [1, 0.6, 0.2, 1], "cornerRadius": 15, "fill": 0.5 } ] },
  { "name": "Volume", "components": [ { "class": "RectLayout", "offset": [0, 80], "size": [300, 30] },
      { "class": "Slider", "value": 0.3, "valueLabel": "percent" } ] },
  { "name": "Hint", "components": [ { "class": "RectLayout", "offset": [0, 180], "size": [500, 60] },
      { "class": "Text", "text": "Find them all", "fontSize": 30, "color": [1, 1, 1, 1],
        "outlineColor": [0, 0, 0, 1], "outlineWidth": 3, "plate": [0, 0, 0, 0.5] } ] } ] } ] })";

// Holds one loaded scene and one cache. A test changes widgets through part(), draws through
// cached(), and compares the result with fresh(), which builds from the same live objects without
// the cache.
class UiMeshCacheTest : public test::RuntimeTest {
protected:
    // Runs before each test, and is also called directly by the table test to get an unchanged
    // scene back for every case.
    void SetUp() override {
        writeFile("Ui.scene", kScene);
        load("Ui");
    }
    // The reference result. It never touches the cache, so calling it leaves rebuilt() and kept()
    // as the last cached() set them.
    std::vector<UiVertex> fresh() {
        std::vector<UiVertex> out;
        buildUiMesh(layoutUi(*rt, {1000, 600}), &font(), out);
        return out;
    }
    // Must lay out at the same 1000 by 600 as fresh(), or the two triangle lists would differ for
    // reasons unrelated to caching.
    std::vector<UiVertex> cached() {
        std::vector<UiVertex> out;
        cache.build(layoutUi(*rt, {1000, 600}), &font(), out);
        return out;
    }
    // Takes a path below the canvas: "Go/Label" looks up "Ui/Canvas/Go/Label". The result is
    // dereferenced unchecked, so the object must exist and carry a T.
    template <class T>
    T& part(const std::string& name) {
        return *find("Ui/Canvas/" + name).get<T>();
    }
    // Lives as long as the fixture, so successive cached() calls in one test build on each other.
    UiMeshCache cache;
};

// Compares bytes, not values within a tolerance: the order of vertices counts, and 0.0 differs
// from -0.0. The size test comes first so that memcmp never reads past the shorter list.
bool same(const std::vector<UiVertex>& a, const std::vector<UiVertex>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(UiVertex)) == 0;
}

}  // namespace

TEST_F(UiMeshCacheTest, AStillFrameTessellatesNothing) {
    const auto first = cached();
    // Six widgets draw something: Go, its Label, Coin, Bar, Volume and Hint. The canvas holds only
    // a UiRoot and is not counted.
    EXPECT_EQ(cache.rebuilt(), 6u);
    EXPECT_TRUE(same(first, fresh()));
    const auto second = cached();
    // The count covers the latest build alone; a running total would still be 6 here.
    EXPECT_EQ(cache.rebuilt(), 0u);
    EXPECT_TRUE(same(second, first));
}

TEST_F(UiMeshCacheTest, WhatChangedIsDrawnAgainAndOnlyThat) {
    struct Case {
        const char* what;
        // Looks its widget up when called, not when the table is built, so it reaches the objects
        // of the scene just reloaded.
        std::function<void()> change;
        // How many widgets the first build after the change must tessellate. Moving the button
        // gives 2, as its child label moves along.
        std::size_t rebuilt;
    };
    const Case cases[] = {
        {"button colour", [&] { part<Button>("Go").color = {0.9f, 0.2f, 0.2f, 1}; }, 1},
        {"button look", [&] { part<Button>("Go").cornerRadius = 4; }, 1},
        {"button derived outline", [&] { part<Button>("Go").outlineColor = Color{0, 0, 1, 1}; }, 1},
        {"button selected", [&] { part<Button>("Go").setSelected(true); }, 1},
        // A held button sinks, and its label with it.
        {"button held", [&] { part<Button>("Go").pointerDown(); }, 2},
        {"button disabled", [&] { part<Button>("Go").interactable = false; }, 1},
        {"button moved", [&] { part<RectLayout>("Go").offset = {10, -150}; }, 2},
        {"label text", [&] { part<Text>("Go/Label").text = "GO"; }, 1},
        {"icon", [&] { part<Image>("Coin").icon = Icon::Lock; }, 1},
        {"icon shadow", [&] { part<Image>("Coin").shadowOffset = {2, 4}; }, 1},
        {"icon tint", [&] { part<Image>("Coin").color = {1, 1, 1, 0.5f}; }, 1},
        {"bar fill", [&] { part<FillImage>("Bar").setFill(0.75f); }, 1},
        {"bar direction", [&] { part<FillImage>("Bar").fillDirection = FillDirection::Radial; }, 1},
        {"bar gradient", [&] { part<FillImage>("Bar").bottomShade = 0.3f; }, 1},
        {"slider value", [&] { part<Slider>("Volume").setValueQuietly(0.8f); }, 1},
        {"slider colour", [&] { part<Slider>("Volume").valueColor = {1, 0, 0, 1}; }, 1},
        {"slider label", [&] { part<Slider>("Volume").valueLabel = SliderLabel::None; }, 1},
        {"hint outline", [&] { part<Text>("Hint").outlineWidth = 1; }, 1},
        {"hint plate", [&] { part<Text>("Hint").platePadding = {4, 4}; }, 1},
        {"hint alignment", [&] { part<Text>("Hint").align = TextAlign::Left; }, 1},
        {"hint size", [&] { part<Text>("Hint").fontSize = 20; }, 1},
        {"hint moved", [&] { part<RectLayout>("Hint").offset = {0, 190}; }, 1},
        // The larger text setting may resize every label.
        {"text scale", [&] { rt->system<TextScale>().setScale(1.5f); }, 2},
        {"hint hidden", [&] { find("Ui/Canvas/Hint").setActive(false); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Without this, entries from the previous case would carry over into the first build.
        cache = {};
        // The scale belongs to a runtime system rather than to an object in the scene file, so it
        // is put back explicitly.
        rt->system<TextScale>().setScale(1);
        // Fills the cache in the unchanged state, so the next build tessellates only what the
        // change touched.
        const auto before = cached();
        c.change();
        const auto after = cached();
        EXPECT_TRUE(same(after, fresh()));
        EXPECT_EQ(cache.rebuilt(), c.rebuilt);
        // A count of 0 does not mean an unchanged picture: hiding the hint removes triangles
        // without tessellating any.
        if (c.rebuilt > 0) {
            EXPECT_FALSE(same(after, before)) << "the change shows";
        }
    }
}

// A widget that leaves the screen is forgotten, and drawn anew when it returns.
TEST_F(UiMeshCacheTest, HiddenWidgetsAreDroppedAndComeBackWhole) {
    cached();
    const std::size_t all = cache.kept();
    find("Ui/Canvas/Go").setActive(false);
    EXPECT_TRUE(same(cached(), fresh()));
    // Two entries go, because deactivating the button hides its child label too.
    EXPECT_EQ(cache.kept(), all - 2);
    find("Ui/Canvas/Go").setActive(true);
    EXPECT_TRUE(same(cached(), fresh()));
    // Neither widget's settings differ from the first build, yet both are tessellated since their
    // entries were dropped.
    EXPECT_EQ(cache.rebuilt(), 2u);
    // The held button's sink still reaches its label once both are kept.
    part<Button>("Go").pointerDown();
    EXPECT_TRUE(same(cached(), fresh()));
    part<Button>("Go").pointerUpOutside();
    EXPECT_TRUE(same(cached(), fresh()));
    // Counts only the build after the release, where button and label both return to their raised
    // position.
    EXPECT_EQ(cache.rebuilt(), 2u);
}
