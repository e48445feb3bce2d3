// Ad units on screen: their standard sizes in CSS pixels at every anchor, the
// strip a banner reserves, backdrops under it, the MREC on its slot, and the
// pointer stopped on an ad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/pointer_router.h"
#include "engine/ui/safe_area.h"
#include "support/test_runtime.h"

using engine::AdUnitView;
using engine::PixelRect;
using engine::RectLayout;
using engine::SafeArea;
using engine::Vec2;

namespace {

void expectRect(const PixelRect& got, const PixelRect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
    EXPECT_NEAR(got.width, want.width, 0.01f) << what;
    EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}

const AdUnitView kBottomBanner{"BANNER", {0.5f, 1}, {320, 50}, false, {}};
const AdUnitView kTopBanner{"BANNER", {0.5f, 0}, {320, 50}, false, {}};
const AdUnitView kLeftMrec{"MREC", {0, 0.5f}, {300, 250}, false, {}};

}  // namespace

TEST(AdUnitRect, StandardSizesInCssPixelsAtTheirAnchors) {
    struct Case {
        AdUnitView unit;
        Vec2 screen;
        float ratio;
        PixelRect want;
    };
    const Case cases[] = {
        {kBottomBanner, {1280, 720}, 1, {480, 670, 320, 50}},
        {kTopBanner, {1280, 720}, 1, {480, 0, 320, 50}},
        {kLeftMrec, {1280, 720}, 1, {0, 235, 300, 250}},
        {{"MREC", {1, 1}, {300, 250}, false, {}}, {1920, 1080}, 1, {1620, 830, 300, 250}},
        // A page at a device pixel ratio of 2 draws twice the pixels a CSS pixel.
        {kBottomBanner, {780, 1688}, 2, {70, 1588, 640, 100}},
        // The smallest phone keeps the MREC whole.
        {{"MREC", {0.5f, 0.5f}, {300, 250}, false, {}}, {360, 640}, 1, {30, 195, 300, 250}},
        {{"INTER", {0, 0}, {}, true, {}}, {390, 844}, 1, {0, 0, 390, 844}},
    };
    for (const Case& c : cases)
        expectRect(engine::adUnitRect(c.unit, c.screen, c.ratio), c.want, c.unit.format);
    for (Vec2 screen : {Vec2{1280, 720}, Vec2{390, 844}, Vec2{360, 640}}) {
        PixelRect close = engine::adCloseButtonRect(screen, 1);
        EXPECT_GE(close.x, screen.x / 2);
        EXPECT_LE(close.x + close.width, screen.x);
        EXPECT_GE(close.height, 44);
        EXPECT_LT(close.y + close.height, screen.y / 4);
    }
}

namespace {

// A screen with a bottom bar, a backdrop, a button and two MREC slots (the
// second inside a panel), laid out at one pixel a unit.
class SafeAreas : public test::RuntimeTest {
protected:
    SafeAreas() {
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [
          { "name": "Ui", "components": [ { "class": "UiRoot", "referenceResolution": [1280, 720], "scaleMode": "pixels" } ],
            "children": [
              { "name": "Back", "components": [ { "class": "RectLayout", "anchorMin": [0, 0], "anchorMax": [1, 1],
                  "size": [0, 0], "backdrop": true } ] },
              { "name": "Bar", "components": [ { "class": "RectLayout", "anchorMin": [0, 1], "anchorMax": [1, 1],
                  "pivot": [0.5, 1], "size": [0, 80] } ] },
              { "name": "Slot", "components": [ { "class": "RectLayout", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5],
                  "pivot": [0, 0.5], "size": [400, 300] }, { "class": "AdSlot" } ] },
              { "name": "Medium", "components": [ { "class": "RectLayout", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5],
                  "pivot": [0, 0.5], "size": [200, 100] },
                  { "class": "Button", "onClick": [ { "on": "Log", "call": "Probe.Note", "arg": "medium" } ] } ] },
              { "name": "Panel", "active": false, "components": [ { "class": "RectLayout", "size": [600, 600] } ],
                "children": [ { "name": "Slot", "components": [ { "class": "RectLayout", "anchorMin": [1, 0],
                  "anchorMax": [1, 0], "pivot": [1, 0], "size": [300, 250] }, { "class": "AdSlot" } ] } ] } ] },
          { "name": "Log", "components": [ { "class": "Probe", "label": "log" } ] } ] })");
        load("Main");
        rt->system<SafeArea>().setSource([this] { return units; });
        test::Probe::events.clear();
    }

    PixelRect rectOf(const std::string& path, Vec2 screen = {1280, 720}) {
        return find("Main/Ui/" + path).get<RectLayout>()->screenRect(screen);
    }
    PixelRect adRect(const std::string& format, Vec2 screen = {1280, 720}) {
        for (const auto& ad : engine::placeAdUnits(*rt, screen))
            if (ad.format == format) return ad.rect;
        ADD_FAILURE() << "no " << format << " on screen";
        return {};
    }

    std::vector<AdUnitView> units;
};

}  // namespace

TEST_F(SafeAreas, ABannerReservesItsStripAndBackdropsStillFillTheScreen) {
    struct Case {
        const char* what;
        std::vector<AdUnitView> units;
        PixelRect bar;
    };
    const Case cases[] = {
        {"no ads", {}, {0, 640, 1280, 80}},
        {"a bottom banner", {kBottomBanner}, {0, 590, 1280, 80}},
        // The bar is anchored to the bottom: a top banner takes room above it only.
        {"a top banner", {kTopBanner}, {0, 640, 1280, 80}},
        {"an MREC reserves no strip", {kLeftMrec}, {0, 640, 1280, 80}},
    };
    for (const Case& c : cases) {
        units = c.units;
        expectRect(rectOf("Bar"), c.bar, c.what);
        expectRect(rectOf("Back"), {0, 0, 1280, 720}, c.what);
    }
    units = {kTopBanner, kBottomBanner};
    expectRect(rt->system<SafeArea>().area({1280, 720}), {0, 50, 1280, 620}, "both banners");
    // The layout the renderer draws agrees with the widgets' own rectangles.
    for (const auto& e : engine::layoutUi(*rt, {1280, 720}))
        if (e.layout) expectRect(e.placement.rect, e.layout->screenRect({1280, 720}), e.object->path());
}

TEST_F(SafeAreas, AnMrecStandsOnTheLastActiveSlotOrElseAtItsAnchor) {
    units = {kLeftMrec};
    expectRect(adRect("MREC"), {50, 235, 300, 250}, "the screen's slot");
    find("Main/Ui/Panel").setActive(true);
    expectRect(adRect("MREC"), {640, 60, 300, 250}, "the panel's slot, drawn later");
    find("Main/Ui/Panel").setActive(false);
    find("Main/Ui/Slot").setActive(false);
    expectRect(adRect("MREC"), {0, 235, 300, 250}, "no slot: its anchor");
    // A slot at the screen's edge keeps the ad on the screen and off the banner.
    find("Main/Ui/Slot").setActive(true);
    find("Main/Ui/Slot").get<RectLayout>()->offset = {-300, 0};
    expectRect(adRect("MREC"), {0, 235, 300, 250}, "kept on screen");
    units.push_back(kBottomBanner);
    find("Main/Ui/Slot").get<RectLayout>()->offset = {0, 300};
    expectRect(adRect("MREC"), {50, 420, 300, 250}, "kept above the banner");
}

TEST_F(SafeAreas, APressOnAnAdReachesNothingBeneath) {
    auto& router = rt->system<engine::PointerRouter>();
    router.setScreenSize({1280, 720});
    auto tap = [&](Vec2 p) {
        router.routePointerDown(p);
        router.routePointerUp(p);
    };
    tap({100, 360});
    EXPECT_EQ(test::Probe::events, std::vector<std::string>{"log:note:medium"});
    test::Probe::events.clear();
    units = {kLeftMrec};
    tap({100, 360});  // on the MREC, over the button
    EXPECT_TRUE(test::Probe::events.empty());
    // Pressed, then an ad came over the button: the release is no click.
    units = {};
    router.routePointerDown({100, 360});
    units = {kLeftMrec};
    router.routePointerUp({100, 360});
    EXPECT_FALSE(find("Main/Ui/Medium").get<engine::Button>()->held());
    EXPECT_TRUE(test::Probe::events.empty());
}
