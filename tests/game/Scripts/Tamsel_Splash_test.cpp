// The splash screen: the bar fills over waitTime and never switches scenes; the
// privacy notice's accept stores consent and runs a second fill on the same bar;
// reject quits and writes nothing.
#include <gtest/gtest.h>

#include "Scripts/Tamsel_Splash.h"
#include "support/game_services.h"
#include "engine/ui/image.h"
#include "support/test_runtime.h"

namespace {

class Splash : public test::RuntimeTest {
protected:
    void loadSplash(float waitTime = 7) {
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [
          { "name": "PrivacyPolicy", "children": [ { "name": "Accept" } ] },
          { "name": "Bar", "components": [ { "class": "FillImage" } ] },
          { "name": "Splash", "components": [ { "class": "Tamsel_Splash", "privacyPolicy": "/PrivacyPolicy",
              "Loadingimage": "/Bar", "waitTime": )" + std::to_string(waitTime) + " } ] } ] }");
        load("Main");
    }
    Tamsel_Splash& splash() { return *find("Main/Splash").get<Tamsel_Splash>(); }
    float fill() { return find("Main/Bar").get<engine::FillImage>()->fill(); }
};

TEST_F(Splash, TheBarFillsOverTheWaitTimeAndTheSceneStays) {
    loadSplash();
    EXPECT_EQ(fill(), 0.0f);
    seconds(3.5);
    EXPECT_NEAR(fill(), 0.5f, 1e-4f);
    seconds(3.5);
    EXPECT_GE(fill(), 0.99f);
    frames(2);
    EXPECT_EQ(fill(), 1.0f);
    EXPECT_EQ(splash().routineCount(), 0u);
    seconds(5);
    EXPECT_EQ(rt->activeScene()->name(), "Main");
    EXPECT_TRUE(rt->pendingScene().empty());
    EXPECT_TRUE(find("Main/PrivacyPolicy").activeSelf()) << "the notice waits for an answer";
}

TEST_F(Splash, AcceptWhileTheBarFillsRunsASecondFillOnTheSameBar) {
    loadSplash();
    seconds(3);
    splash().Accept();
    EXPECT_FALSE(find("Main/PrivacyPolicy").activeSelf());
    EXPECT_EQ(services->prefs.getInt("Privacy"), 1);
    EXPECT_EQ(splash().routineCount(), 2u);

    // Each fill starts over when it finds the bar not full after its own ramp,
    // so the bar reaches full and drops back while both run.
    bool wasFull = false, droppedBack = false;
    float last = fill();
    for (int i = 0; i < 12 * 60; ++i) {
        frames(1);
        wasFull = wasFull || fill() >= 0.99f;
        droppedBack = droppedBack || (wasFull && fill() < last - 0.5f);
        last = fill();
    }
    EXPECT_TRUE(droppedBack);
    EXPECT_EQ(splash().routineCount(), 2u);
    EXPECT_TRUE(rt->pendingScene().empty());
}

TEST_F(Splash, AcceptAfterTheFillEndedLeavesTheBarFull) {
    loadSplash();
    seconds(7.5);
    splash().Accept();
    EXPECT_EQ(splash().routineCount(), 0u);
    EXPECT_EQ(fill(), 1.0f);
    EXPECT_EQ(services->prefs.getInt("Privacy"), 1);
    EXPECT_FALSE(find("Main/PrivacyPolicy").activeSelf());
}

TEST_F(Splash, RejectQuitsAndWritesNothing) {
    loadSplash();
    seconds(1);
    splash().Reject();
    EXPECT_TRUE(rt->quitRequested());
    EXPECT_TRUE(services->prefs.entries().empty());
}

TEST_F(Splash, AWaitTimeOfZeroIsNamedAndTheBarStays) {
    loadSplash(0);
    EXPECT_TRUE(log.contains("Tamsel_Splash.waitTime must be more than 0")) << testing::PrintToString(log.lines);
    EXPECT_EQ(splash().routineCount(), 0u);
    frames(10);
    EXPECT_EQ(fill(), 0.0f);
}

}  // namespace
