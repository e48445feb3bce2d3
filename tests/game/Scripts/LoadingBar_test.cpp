// The loading-bar routine the screen managers share: panel and MREC at once in
// each manager's order, the load asked for when the bar reaches 0.98 after
// 2.94 s of game time, one switch, and the bar frozen at time scale 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Scripts/LoadingBar.h"
#include "engine/ui/image.h"
#include "support/test_runtime.h"

namespace {

// Stands in for a screen manager: its loading panel, its bar and its MREC operations.
class LoadingHost : public engine::Behaviour {
    ENGINE_COMPONENT(LoadingHost)
public:
    LoadingHost() = default;
    // Static, so the record outlives the host, which goes away with Main when the scene switches.
    // For the same reason it has to be cleared before each run.
    static std::vector<std::string> calls;

    engine::Ref<engine::Object> panel;
    engine::Ref<engine::FillImage> bar;
    bool mrecFirst = false;
    bool beginOnStart = false;

    // Lets a test start the routine from within the scene's own start instead of between frames.
    void onStart() override {
        if (beginOnStart) Begin();
    }
    // Each callback notes the state at the moment it runs: whether the panel was already on when
    // the MREC was shown, and which scene was pending when it was hidden. The order of the
    // routine's steps can then be read from the strings.
    void Begin() {
        startRoutine(RunLoadingBar({panel, bar, "Next",
                                    [this] { calls.push_back(std::string("show, panel ") + (panel->activeSelf() ? "on" : "off")); },
                                    [] { calls.push_back("hide, pending " + engine::Runtime::current().pendingScene()); },
                                    mrecFirst ? LoadingBar::Order::MrecFirst : LoadingBar::Order::PanelFirst}));
    }
};
std::vector<std::string> LoadingHost::calls;

// The names given here are the keys the scene text in loadMain uses, so a renamed field has to
// change in both places.
ENGINE_REGISTER(LoadingHost, engine::Behaviour) {
    c.field("panel", &LoadingHost::panel);
    c.field("bar", &LoadingHost::bar);
    c.field("mrecFirst", &LoadingHost::mrecFirst);
    c.field("beginOnStart", &LoadingHost::beginOnStart);
}

// Each test writes a Main scene with the wanted flags and starting fill, runs the bar through
// LoadingHost, and watches the pending scene, the recorded calls and the number of times Next was
// made.
class LoadingBarRoutine : public test::RuntimeTest {
protected:
    void SetUp() override {
        LoadingHost::calls.clear();
        writeFile("Next.scene", R"({ "scene": "Next", "objects": [
          { "name": "Marker", "components": [ { "class": "Probe", "label": "next" } ] } ] })");
    }
    // The bar's starting fill and the host's two flags go into the scene text, so they are in
    // place before any onStart runs.
    void loadMain(bool beginOnStart, bool mrecFirst = false, float fill = 0) {
        writeFile("Main.scene", std::string(R"({ "scene": "Main", "objects": [
          { "name": "LoadingPanel", "active": false, "children": [
            { "name": "Bar", "components": [ { "class": "FillImage", "fill": )") + std::to_string(fill) + R"( } ] } ] },
          { "name": "Manager", "components": [ { "class": "LoadingHost", "panel": "/LoadingPanel",
              "bar": "/LoadingPanel/Bar", "mrecFirst": )" + (mrecFirst ? "true" : "false") +
                                               R"(, "beginOnStart": )" + (beginOnStart ? "true" : "false") + " } ] } ] }");
        load("Main");
    }
    LoadingHost& host() { return *find("Main/Manager").get<LoadingHost>(); }
    engine::FillImage& bar() { return *find("Main/LoadingPanel/Bar").get<engine::FillImage>(); }
    // The probe in Next reports one create event each time that scene is made, so a second load
    // would show up as 2.
    int switches() { return static_cast<int>(std::count(test::Probe::events.begin(), test::Probe::events.end(), "next:create")); }
};

// Started by a button between frames, or by the manager at its scene start
// (where the first end-of-frame wait comes back in the same frame).
TEST_F(LoadingBarRoutine, AsksForTheSceneOnceTheBarReaches098After294Seconds) {
    for (bool atSceneStart : {false, true}) {
        SCOPED_TRACE(atSceneStart ? "started at scene start" : "started by a button");
        // Both records are static and this loop runs twice within one test, so the second pass
        // would otherwise count the first one's entries.
        LoadingHost::calls.clear();
        test::Probe::events.clear();
        loadMain(atSceneStart);
        double start = rt->time();
        if (!atSceneStart) host().Begin();

        float before = bar().fill();
        // The limit of 4 s makes a routine that asks for nothing fail the checks below instead of
        // looping for ever.
        while (rt->pendingScene().empty() && rt->time() - start < 4) {
            before = bar().fill();
            frames(1);
        }
        double elapsed = rt->time() - start;
        EXPECT_GE(elapsed, 2.94 - 1e-6);
        // Time moves in frames of 1/60 s, and 2.94 s is 176.4 frames. The request can first be
        // seen after frame 177, at 2.95 s, so up to one frame of delay is allowed.
        EXPECT_LT(elapsed, 2.94 + 1.0 / 60);
        // The fill one frame earlier. Together with the next check it shows that the request came
        // on the very frame the bar reached 0.98.
        EXPECT_LT(before, 0.98f);
        EXPECT_GE(bar().fill(), 0.98f);
        // "pending Next" shows that the MREC is hidden only after the scene has been asked for.
        EXPECT_EQ(LoadingHost::calls, (std::vector<std::string>{"show, panel on", "hide, pending Next"}));

        // A further second, enough for the switch to happen and for a repeated request or callback
        // to show.
        frames(60);
        EXPECT_EQ(rt->activeScene()->name(), "Next");
        EXPECT_EQ(switches(), 1);
        EXPECT_EQ(LoadingHost::calls.size(), 2u);
    }
}

TEST_F(LoadingBarRoutine, TheMenuAsksForTheMrecBeforeItShowsThePanel) {
    loadMain(false, /*mrecFirst=*/true);
    host().Begin();
    ASSERT_FALSE(LoadingHost::calls.empty());
    // "panel off" means the MREC was asked for while the panel was still hidden. The next check
    // finds the panel on although no frame has run, so both steps happen inside Begin.
    EXPECT_EQ(LoadingHost::calls.front(), "show, panel off");
    EXPECT_TRUE(find("Main/LoadingPanel").activeSelf());
}

TEST_F(LoadingBarRoutine, ABarThatIsAlreadyFullEndsAtOnceAndLoadsNothing) {
    loadMain(false, false, 1.0f);
    host().Begin();
    // The routine has ended before Begin returns, without waiting for a frame.
    EXPECT_EQ(host().routineCount(), 0u);
    // 240 frames are 4 s, well past the 2.94 s after which a running bar would have asked for the
    // scene.
    frames(240);
    EXPECT_EQ(rt->activeScene()->name(), "Main");
    EXPECT_TRUE(find("Main/LoadingPanel").activeSelf()) << "the panel and the MREC stay";
    EXPECT_EQ(LoadingHost::calls, (std::vector<std::string>{"show, panel on"}));
}

TEST_F(LoadingBarRoutine, NothingMovesWhileTheTimeScaleIsZero) {
    loadMain(false);
    rt->setTimeScale(0);
    host().Begin();
    frames(600);
    EXPECT_EQ(bar().fill(), 0.0f);
    EXPECT_TRUE(rt->pendingScene().empty());
    // The routine is still alive and waiting; it has neither ended nor given up.
    EXPECT_EQ(host().routineCount(), 1u);

    rt->setTimeScale(1);
    double start = rt->time();
    while (rt->pendingScene().empty() && rt->time() - start < 4) frames(1);
    // 177 frames of 1/60 s make 2.95 s. Had the 600 frozen frames counted, the request would have
    // come much sooner.
    EXPECT_NEAR(rt->time() - start, 2.95, 1e-6) << "the ramp starts when time moves again";
    // The request only marks the scene as pending; the switch itself takes place in the following
    // frame.
    frames(1);
    EXPECT_EQ(switches(), 1);
}

}  // namespace
