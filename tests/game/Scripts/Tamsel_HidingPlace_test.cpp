// The scene's hiding places and the player's walking: the Search button near
// an unsearched place, the calls of one guess, a searched place staying open,
// and walls that stop the player; in a drawn game the marker over the place
// in reach.
#include <gtest/gtest.h>

#include "Scripts/Tamsel_HidingPlace.h"
#include "Scripts/Tamsel_PlayerMovement.h"
#include "engine/anim/motion_comfort.h"
#include "gameplay_scene.h"

namespace {

class HidingPlaceTest : public gptest::GameplayTest {
protected:
    HidingPlaceTest() {
        services->ads.setAutoClose(engine::AutoClose::Skip);
        writeFile("GamePlay.scene", gptest::gameplayScene("", true, R"(
          { "name": "SearchButton", "active": false },
          { "name": "Wall", "position": [2, 0, 6.5], "components": [ { "class": "NavBlocker", "size": [8, 2, 0.5] } ] },
          { "name": "Wardrobe", "position": [2, 0, 5], "components": [
              { "class": "Tamsel_HidePlaceID", "id": 1 },
              { "class": "Tamsel_HidingPlace", "babyEntry": 0, "door": "Wardrobe/Door", "player": "Player",
                "searchButton": "SearchButton", "marker": "Wardrobe/Marker", "viewer": "PlayerCamera" } ],
            "children": [ { "name": "Door" }, { "name": "Marker", "active": false, "position": [0, 2.5, 0] } ] },
          { "name": "Basket", "position": [-2, 0, 3], "components": [
              { "class": "Tamsel_HidePlaceID", "id": 4 },
              { "class": "Tamsel_HidingPlace", "player": "Player", "searchButton": "SearchButton" } ] },)"));
    }
    Tamsel_PlayerMovement& walker() { return *obj("Player").get<Tamsel_PlayerMovement>(); }
};

TEST_F(HidingPlaceTest, TheSearchButtonShowsNearAnUnsearchedPlaceAndASearchIsOneGuess) {
    toSeeking(0);
    obj("Player").add<Tamsel_PlayerMovement>();
    frames(1);
    EXPECT_FALSE(shown("SearchButton"));
    // Walk forward from the spawn point (2, 0, 3) towards the wardrobe; the wall behind it stops the player.
    walker().PressMove(0);
    seconds(0.3);
    EXPECT_TRUE(shown("SearchButton"));
    seconds(2);
    walker().ReleaseMove(0);
    EXPECT_LT(obj("Player").position().z, 6.5);
    EXPECT_GT(obj("Player").position().z, 5.5);

    walker().Search();
    EXPECT_FALSE(shown("SearchButton"));
    EXPECT_TRUE(obj("Wardrobe").get<Tamsel_HidingPlace>()->searched);
    EXPECT_NEAR(obj("Wardrobe/Door").localEulerAngles().y, -100, 1e-2);
    EXPECT_EQ(gm().essentials.currentHideIndex, 1);
    EXPECT_EQ(gm().essentials.currentHidenBabyIndex, 0);
    EXPECT_EQ(text("Canvas/Babies"), "1/1");
    // Searching again asks nothing of the session.
    frames(1);
    EXPECT_FALSE(shown("SearchButton"));
    obj("Wardrobe").get<Tamsel_HidingPlace>()->Search();
    EXPECT_EQ(gm().essentials.currentBabyFind, 1);
}

TEST_F(HidingPlaceTest, InADrawnGameTheMarkerBobsOverThePlaceInReachTurnedToTheCamera) {
    for (bool drawn : {false, true}) {
        SCOPED_TRACE(drawn ? "drawn" : "headless");
        rt->setShown(drawn);
        toSeeking(0);
        obj("PlayerCamera").setPosition({2, 8, -3});
        engine::Object& marker = obj("Wardrobe/Marker");
        frames(1);
        EXPECT_FALSE(marker.activeSelf());  // the player stands 2 away
        obj("Player").setPosition({2, 0, 4});
        for (int i = 0; i < 30; ++i) {
            frames(1);
            ASSERT_EQ(marker.activeSelf(), drawn);
            if (!drawn) continue;
            EXPECT_NEAR(marker.position().x, 2, 1e-4f);
            EXPECT_NEAR(marker.position().y, 2.5f, 0.081f);
            const engine::Vec3 toEye = engine::normalize(obj("PlayerCamera").position() - marker.position());
            EXPECT_GT(engine::dot(marker.forward(), toEye), 0.999f);
        }
        obj("Wardrobe").get<Tamsel_HidingPlace>()->Search();
        frames(1);
        EXPECT_FALSE(marker.activeSelf());
    }
}

// With reduced motion the marker stands still over the place: its shape alone marks it.
TEST_F(HidingPlaceTest, WithReducedMotionTheMarkerStandsStill) {
    rt->setShown(true);
    rt->system<engine::MotionComfort>().setChoice(engine::MotionComfort::Choice::Reduced);
    toSeeking(0);
    engine::Object& marker = obj("Wardrobe/Marker");
    obj("Player").setPosition({2, 0, 4});
    for (int i = 0; i < 30; ++i) {
        frames(1);
        ASSERT_TRUE(marker.activeSelf());
        EXPECT_NEAR(marker.position().y, 2.5f, 1e-4f) << i;
    }
}

TEST_F(HidingPlaceTest, AnEmptyPlaceCostsATurn) {
    toSeeking(0);
    obj("Basket").get<Tamsel_HidingPlace>()->Search();
    EXPECT_EQ(text("Canvas/Turns"), "1/3");
    EXPECT_EQ(gm().essentials.currentHideIndex, 4);
    EXPECT_EQ(gm().essentials.currentHidenBabyIndex, -1);
}

}  // namespace
