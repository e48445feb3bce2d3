// Where the window shows the test ads: banners at their anchors in phone-sized
// pixels, a full-screen ad covering everything with its close button on screen.
#include <gtest/gtest.h>

#include "render/gl/ad_overlay.h"

using engine::AdFormat;
using engine::AdViewState;
using engine::PixelRect;
using engine::ScreenAnchor;
using namespace engine::gfx;

TEST(AdOverlay, BannersSitAtTheirAnchors) {
    const engine::Vec2 screen{1280, 720};  // 1.5 pixels a dp
    struct Case {
        ScreenAnchor anchor;
        PixelRect want;
    };
    const Case cases[] = {{ScreenAnchor::TopLeft, {0, 0, 480, 75}},
                          {ScreenAnchor::TopCentre, {400, 0, 480, 75}},
                          {ScreenAnchor::Centred, {400, 322.5f, 480, 75}},
                          {ScreenAnchor::BottomCentre, {400, 645, 480, 75}},
                          {ScreenAnchor::BottomRight, {800, 645, 480, 75}}};
    for (const Case& c : cases) {
        AdViewState banner;
        banner.format = AdFormat::Banner;
        banner.anchor = c.anchor;
        banner.widthDp = 320;
        banner.heightDp = 50;
        EXPECT_EQ(adViewRect(banner, screen), c.want) << static_cast<int>(c.anchor);
    }
}

TEST(AdOverlay, TheCloseButtonIsOnScreenAtTheTopRight) {
    for (engine::Vec2 screen : {engine::Vec2{1280, 720}, engine::Vec2{390, 844}, engine::Vec2{320, 240}}) {
        PixelRect close = adCloseButton(screen);
        EXPECT_GE(close.x, screen.x / 2);
        EXPECT_LE(close.x + close.width, screen.x);
        EXPECT_GE(close.y, 0);
        EXPECT_LT(close.y + close.height, screen.y / 4);
    }
}

TEST(AdOverlay, AFullScreenAdCoversTheScreenAndNothingShowsWithoutAds) {
    engine::TestAdNetwork ads;
    std::vector<UiVertex> out;
    buildAdOverlay(ads, {1280, 720}, nullptr, out);
    EXPECT_TRUE(out.empty());

    ads.initialise();
    ads.loadInterstitial("I");
    ads.advance(1);
    ads.showInterstitial("I");
    ASSERT_TRUE(ads.fullScreenShowing());
    buildAdOverlay(ads, {1280, 720}, nullptr, out);
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out[0].x, 0);
    EXPECT_EQ(out[0].y, 0);
    EXPECT_EQ(out[2].x, 1280);
    EXPECT_EQ(out[2].y, 720);
    EXPECT_EQ(out[0].color.a, 1);  // opaque: the game does not show through
}
