// The wandering babies of the intro: placing, the stops and the walk between
// waypoints, the log lines in their order, and the end of the intro; in a
// drawn game the figure is drawn bigger while the security camera watches.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Scripts/Tamsel_BabyAi.h"
#include "gameplay_scene.h"

namespace {

class BabyAiTest : public gptest::GameplayTest {
protected:
    std::vector<std::string> introLines() const {
        static const std::vector<std::string> noise = {"ad_impression event sent for BANNER", "gameID0"};
        std::vector<std::string> out;
        bool on = false;
        for (const auto& l : log.lines) {
            if (l == "babyAi0") on = true;
            if (on && std::find(noise.begin(), noise.end(), l) == noise.end()) out.push_back(l);
        }
        return out;
    }
};

TEST_F(BabyAiTest, ADrawnBabyIsBiggerWhileTheCameraWatchesAndMarkedWhileItHasVanished) {
    for (bool drawn : {false, true}) {
        SCOPED_TRACE(drawn ? "drawn" : "headless");
        rt->setShown(drawn);
        play(0);
        Tamsel_BabyAi& ai = *obj("Baby00").get<Tamsel_BabyAi>();
        ai.cameraScale = 1.5f;
        engine::Object& mark = rt->createObject("Mark");
        mark.setActive(false);
        ai.vanishedMark = &mark;
        engine::Object& figure = obj("Baby00/Model");
        frames(1);
        EXPECT_FLOAT_EQ(figure.localScale().x, drawn ? 1.5f : 1);
        // Through the first puff: the mark stands in for the body while it is
        // gone (a frame late, as the stop hides the body after the baby's frame).
        bool vanished = false, wasGone = false;
        for (int i = 0; i < 8 * 60; ++i) {
            frames(1);
            ASSERT_EQ(mark.activeSelf(), drawn && wasGone) << "frame " << i;
            wasGone = !obj("Baby00/Model/Body").activeSelf();
            vanished = vanished || wasGone;
        }
        EXPECT_TRUE(vanished);
        obj("Cctv").setActive(false);
        frames(1);
        EXPECT_FLOAT_EQ(figure.localScale().x, 1);
    }
}

TEST_F(BabyAiTest, ABabyStopsFourTimesOnThreeMovePointsThenTheCutsceneShows) {
    play(0);
    engine::Object& baby = obj("Baby00");
    // Placed on its marker, keeping its own facing.
    EXPECT_TRUE(baby.activeSelf());
    EXPECT_NEAR(baby.position().x, 1, 1e-4);
    EXPECT_NEAR(baby.eulerAngles().y, 0, 1e-3);
    EXPECT_FALSE(shown("Level0"));
    EXPECT_TRUE(shown("Cctv"));
    frames(1);
    // The first stop is where it was placed: no puff, the body stays.
    EXPECT_TRUE(obj("Baby00/Model/Body").activeSelf());
    EXPECT_FALSE(baby.get<engine::ParticleEffect>()->isPlaying());

    bool vanished = false;
    for (int i = 0; i < 60 * 30 && !shown("Cutscene"); ++i) {
        frames(1);
        vanished = vanished || !obj("Baby00/Model/Body").activeSelf();
    }
    EXPECT_TRUE(vanished);
    ASSERT_TRUE(shown("Cutscene"));
    EXPECT_FALSE(baby.activeSelf());
    EXPECT_FALSE(shown("Cctv"));
    EXPECT_FALSE(shown("Cctv/View"));
    EXPECT_EQ(gm().essentials.AiBabycount, 1);
    const std::vector<std::string> want = {
        "babyAi0", "OnStart",
        "isEating", "walktrue", "destPoint0", "point0",
        "isEating", "walktrue", "destPoint1", "point1",
        "isEating", "walktrue", "destPoint2", "point2",
        "isEating", "walktrue", "compPortal"};
    EXPECT_EQ(introLines(), want);

    // The cutscene's end leads on.
    gm().OnStart();
    EXPECT_TRUE(shown("Canvas/Objective"));
}

TEST_F(BabyAiTest, TheLastOfTwoBabiesEndsTheIntroAndTheWalkFreezesAtTimeScaleZero) {
    play(1);
    frames(1);
    engine::time::setScale(0);
    const engine::Vec3 at = obj("Baby10").position();
    seconds(10);
    EXPECT_NEAR(obj("Baby10").position().x, at.x, 1e-5);
    engine::time::setScale(1);
    int firstDone = -1;
    for (int i = 0; i < 60 * 40 && !shown("Cutscene"); ++i) {
        frames(1);
        if (firstDone < 0 && gm().essentials.AiBabycount == 1) {
            firstDone = i;
            EXPECT_TRUE(shown("Cctv"));
        }
    }
    EXPECT_TRUE(shown("Cutscene"));
    EXPECT_EQ(gm().essentials.AiBabycount, 2);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "isEating"), 8);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "compPortal"), 1);
}

TEST_F(BabyAiTest, ABabyNotSetToArriveNeverMovesAndTheIntroNeverEnds) {
    writeFile("GamePlay.scene", gptest::gameplayScene("", /*arrived=*/false));
    play(0);
    seconds(30);
    EXPECT_FALSE(log.contains("isEating"));
    EXPECT_FALSE(shown("Cutscene"));
    EXPECT_TRUE(shown("Cctv"));
}

}  // namespace
