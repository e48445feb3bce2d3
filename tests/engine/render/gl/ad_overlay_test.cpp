// What the window draws for the test ads: the ad views where the layout placed
// them, a full-screen ad covering everything.
#include <gtest/gtest.h>

#include "render/gl/ad_overlay.h"

using engine::PixelRect;
using engine::PlacedAdUnit;
using namespace engine::gfx;

TEST(AdOverlay, AdViewsAreDrawnWhereTheyWerePlaced) {
    engine::TestAdNetwork ads;
    std::vector<UiVertex> out;
    const PlacedAdUnit mrec{"MREC", {40, 100, 300, 250}, false, {}};
    buildAdOverlay(ads, {mrec}, {1280, 720}, 1, nullptr, out);
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out[0].x, 40);
    EXPECT_EQ(out[0].y, 100);
    EXPECT_EQ(out[2].x, 340);
    EXPECT_EQ(out[2].y, 350);
}

TEST(AdOverlay, AFullScreenAdCoversTheScreenAndNothingShowsWithoutAds) {
    engine::TestAdNetwork ads;
    std::vector<UiVertex> out;
    buildAdOverlay(ads, {}, {1280, 720}, 1, nullptr, out);
    EXPECT_TRUE(out.empty());

    ads.initialise();
    ads.loadInterstitial("I");
    ads.advance(1);
    ads.showInterstitial("I");
    ASSERT_TRUE(ads.fullScreenShowing());
    buildAdOverlay(ads, {}, {1280, 720}, 1, nullptr, out);
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out[0].x, 0);
    EXPECT_EQ(out[0].y, 0);
    EXPECT_EQ(out[2].x, 1280);
    EXPECT_EQ(out[2].y, 720);
    EXPECT_EQ(out[0].color.a, 1);  // opaque: the game does not show through
}
