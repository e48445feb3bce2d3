// The quality buttons: the level in force is marked when the panel first shows,
// a press switches and marks, and "Quality" keeps the optimizer's level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/Tamsel_Setting.h"
#include "support/game_services.h"
#include "support/test_runtime.h"

namespace {

// Works on a scene whose optimizer waits 0.5 seconds while the settings object starts inactive.
// That order lets a test load the scene, let the optimizer settle on a level, and only then open
// the panel, whose first run marks a button.
class QualitySetting : public test::RuntimeTest {
protected:
    void SetUp() override {
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [
          { "name": "Optimizer", "components": [ { "class": "Tamsel_Optimizer", "waitTime": 0.5 } ] },
          { "name": "Settings", "active": false,
            "components": [ { "class": "Tamsel_Setting", "btns": ["/Settings/Low", "/Settings/Mid", "/Settings/High"] } ],
            "children": [
              { "name": "Low", "children": [ { "name": "Overlay" } ] },
              { "name": "Mid", "children": [ { "name": "Overlay" } ] },
              { "name": "High", "children": [ { "name": "Overlay" } ] } ] } ] })");
    }
    // "1" where a button shows its overlay, "0" for the marked one.
    std::string overlays() {
        // The characters follow the order Low, Mid, High, so "101" means that Mid is the marked
        // button.
        std::string s;
        for (const char* b : {"Low", "Mid", "High"}) s += find(std::string("Main/Settings/") + b + "/Overlay").activeSelf() ? "1" : "0";
        return s;
    }
    void openPanel() {
        find("Main/Settings").setActive(true);
        // The frame lets the newly activated panel run its start before a test reads the overlays.
        frames(1);
    }
    Tamsel_Setting& setting() { return *find("Main/Settings").get<Tamsel_Setting>(); }
};

TEST_F(QualitySetting, OpeningThePanelMarksTheLevelTheOptimizerChose) {
    struct Case {
        int memory;
        const char* line;
        const char* overlays;
    };
    // The buttons stand for levels 1 to 3, so level 2 clears the second overlay and gives "101".
    // Level 0 has no button, which is why 1200 MB leaves "111".
    for (Case c : {Case{1200, "0", "111"}, Case{2000, "1", "011"}, Case{3000, "2", "101"}, Case{4096, "3", "110"}}) {
        SCOPED_TRACE(c.memory);
        services->device.setSystemMemoryMB(c.memory);
        load("Main");
        seconds(0.5);
        // Drops what the load and the optimizer logged, because the comparison below expects the
        // panel's single line and nothing else.
        log.lines.clear();
        openPanel();
        EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
        EXPECT_EQ(overlays(), c.overlays);
    }
}

TEST_F(QualitySetting, APressSwitchesAndMarksWithoutTouchingTheStoredLevel) {
    services->device.setSystemMemoryMB(1200);
    load("Main");
    seconds(0.5);
    openPanel();
    EXPECT_EQ(overlays(), "111");

    setting().SetQuality(3);
    EXPECT_EQ(services->device.qualityLevel(), 3);
    EXPECT_EQ(overlays(), "110");
    setting().SetQuality(1);
    EXPECT_EQ(services->device.qualityLevel(), 1);
    EXPECT_EQ(overlays(), "011");
    // The device is at level 1 by now, so reading 0 here shows that neither press was written to
    // the preferences.
    EXPECT_EQ(services->prefs.getInt("Quality"), 0);

    // The next scene start with an optimizer applies the memory's level again.
    load("Main");
    seconds(0.5);
    EXPECT_EQ(services->device.qualityLevel(), 0);
    EXPECT_EQ(services->prefs.getInt("Quality"), 0);
}

TEST_F(QualitySetting, ALevelWithoutAButtonLeavesEveryOverlayShown) {
    load("Main");
    seconds(0.5);
    openPanel();
    setting().SetQuality(0);
    EXPECT_EQ(overlays(), "111");
    setting().SetQuality(-4);  // the device keeps to its presets: level 0
    EXPECT_EQ(services->device.qualityLevel(), 0);
    EXPECT_EQ(overlays(), "111");
}

TEST_F(QualitySetting, AButtonWithoutAnOverlayIsNamed) {
    load("Main");
    // The overlay has to go before the panel first opens, since that opening is what must report
    // it.
    rt->destroy(find("Main/Settings/Mid/Overlay"));
    openPanel();
    EXPECT_TRUE(log.contains("quality button Main/Settings/Mid has no overlay child")) << testing::PrintToString(log.lines);
}

}  // namespace
