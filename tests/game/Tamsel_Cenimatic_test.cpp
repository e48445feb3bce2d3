// The intro skip by rewarded ad and the scene helpers that follow the
// session's indices.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Scripts/Tamsel_CharacterEnabler.h"
#include "Scripts/Tamsel_ParticleEnabler.h"
#include "Scripts/Tamsel_Picture.h"
#include "Tamsel_Cenimatic.h"
#include "Scripts/gameplay_scene.h"

namespace {

class SkipTest : public gptest::GameplayTest {
protected:
    // Looked up afresh at each call, so no reference is kept across frames.
    Tamsel_Cenimatic& skipButton() { return *obj("Canvas/Skip").get<Tamsel_Cenimatic>(); }
};

// Two ads are shown in turn: the first is closed early and must change nothing, the second is
// watched to its end and must end the intro. The test then lets the babies finish, to check that
// the late start of play does not repeat the setup.
TEST_F(SkipTest, ARewardedSkipEndsTheIntroAndTheBabiesFinishingLaterChangeNothing) {
    play(1);
    ASSERT_TRUE(shown("Canvas/Skip"));
    skipButton().SkipCenimatic();
    ASSERT_TRUE(services->ads.closeShowingAd());  // no reward: the intro goes on
    frames(2);
    EXPECT_TRUE(shown("Canvas/Skip"));
    EXPECT_TRUE(shown("Cctv"));
    EXPECT_FALSE(gm().essentials.skipCenimatic);
    seconds(1.5);  // the next rewarded ad loads

    skipButton().SkipCenimatic();
    ASSERT_TRUE(services->ads.finishShowingAd());
    frames(2);
    EXPECT_FALSE(shown("Canvas/Skip"));
    EXPECT_FALSE(shown("Cctv"));
    EXPECT_FALSE(shown("Cctv/View"));
    EXPECT_FALSE(shown("BabyCam1"));
    EXPECT_TRUE(shown("Canvas/Objective"));
    // The objective panel holds game time at 0. It has to be dismissed before the wait below,
    // since the babies' walk needs time to run.
    EXPECT_EQ(engine::time::scale(), 0);
    gm().ObjectiveOkBtn();
    services->ads.setAutoClose(engine::AutoClose::Skip);
    // The babies still walk; the last one shows the cutscene, whose end calls OnStart again.
    for (int i = 0; i < 60 * 40 && !shown("Cutscene"); ++i) frames(1);
    ASSERT_TRUE(shown("Cutscene"));
    // Counted before OnStart runs again, so anything that a second setup added under the player
    // would show as a larger number.
    const std::size_t children = obj("Player").childCount();
    gm().OnStart();
    EXPECT_EQ(obj("Player").childCount(), children);
    EXPECT_FALSE(shown("Canvas/Objective"));
    EXPECT_EQ(engine::time::scale(), 1);
}

// A small scene of its own in place of the full gameplay one: a manager in test mode supplies the
// indices and three helper objects act on them.
class HelpersTest : public test::RuntimeTest {
protected:
    // The helpers start inactive, so each test decides when they are enabled. Level 2 and
    // character 1 are the chosen indices, and just those entries (L2 and M1) start hidden while
    // the others start shown. A helper that did nothing would therefore fail on both.
    HelpersTest() {
        writeFile("H.scene", R"({ "scene": "H", "objects": [
          { "name": "Manager", "components": [ { "class": "Tamsel_GameplayManager", "test": true,
              "essentials": { "SelectedLevel": 2, "SelectedChacrter": 1 } } ] },
          { "name": "Fx", "active": false, "components": [ { "class": "Tamsel_ParticleEnabler",
              "particles": ["Fx/A", "Fx/B", "Fx/C"] } ],
            "children": [ { "name": "A" }, { "name": "B" }, { "name": "C" } ] },
          { "name": "Pictures", "active": false, "components": [ { "class": "Tamsel_Picture",
              "picture": ["Pictures/L0", "Pictures/L1", "Pictures/L2"] } ],
            "children": [ { "name": "L0" }, { "name": "L1" }, { "name": "L2", "active": false } ] },
          { "name": "Figure", "active": false, "components": [ { "class": "Tamsel_CharacterEnabler", "anim": false,
              "characters": ["Figure/M0", "Figure/M1"] } ],
            "children": [ { "name": "M0" }, { "name": "M1", "active": false,
                "components": [ { "class": "AnimationController", "states": [ { "name": "Idle" } ] } ] } ] } ] })");
    }
};

// The effect is picked anew at each activation, so many rounds are needed to see the whole range.
// With an even choice between A and B, the chance that 40 rounds miss one of them is about 2 in a
// million million.
TEST_F(HelpersTest, ParticlesNeverPickTheLastEffectAndHideTheirObjectAfterTwoSeconds) {
    load("H");
    engine::Object& fx = find("H/Fx");
    std::set<std::string> picked;
    for (int round = 0; round < 40; ++round) {
        fx.setActive(true);
        // Counts the effects on show in this round. It must be exactly one, so the effect of the
        // round before may not stay visible beside the new one.
        int showing = 0;
        for (const char* n : {"A", "B", "C"})
            if (find(std::string("H/Fx/") + n).activeSelf()) {
                ++showing;
                picked.insert(n);
            }
        EXPECT_EQ(showing, 1);
        // The two waits close in on the two-second limit: still shown at 1.95 seconds, hidden by
        // 2.05. The object is then inactive again, which makes the next setActive(true) a real
        // activation.
        seconds(1.95);
        EXPECT_TRUE(fx.activeSelf());
        seconds(0.1);
        EXPECT_FALSE(fx.activeSelf());
    }
    // Equality checks both sides: A and B must each have come up, and C never.
    EXPECT_EQ(picked, (std::set<std::string>{"A", "B"}));
}

TEST_F(HelpersTest, PicturesAndFiguresFollowTheSessionsIndices) {
    load("H");
    engine::AnimationController* handed = nullptr;
    // The hook is static and the lambda refers to a local variable, so it is set before the figure
    // is enabled and cleared before the test returns. Left in place, it would write to a dead
    // variable when a later figure called it.
    Tamsel_CharacterEnabler::handAnimation = [&handed](engine::AnimationController* a) { handed = a; };
    find("H/Pictures").setActive(true);
    find("H/Figure").setActive(true);
    frames(1);
    Tamsel_CharacterEnabler::handAnimation = nullptr;
    EXPECT_FALSE(find("H/Pictures/L0").activeSelf());
    EXPECT_FALSE(find("H/Pictures/L1").activeSelf());
    EXPECT_TRUE(find("H/Pictures/L2").activeSelf());
    EXPECT_FALSE(find("H/Figure/M0").activeSelf());
    EXPECT_TRUE(find("H/Figure/M1").activeSelf());
    // M1 is the only model in the scene with a controller, and the hook must receive that very
    // object.
    EXPECT_EQ(handed, find("H/Figure/M1").get<engine::AnimationController>());
}

}  // namespace
