// Tamsel_EnableDisable: its two events, and the gameplay use button hidden on
// disable only while the button still exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/GameplayUseButton.h"
#include "Scripts/Tamsel_EnableDisable.h"
#include "support/test_runtime.h"

namespace {

using Events = std::vector<std::string>;

// Fixture with a door that starts inactive and reports its enable and disable events to a probe.
// Switching the door with setActive, or unloading the scene, drives the component, while the use
// button is reached through a lookup that the fixture installs.
class EnableDisableUseButton : public test::RuntimeTest {
protected:
    void SetUp() override {
        // The order of the objects matters: UseBtn stands before Door, and the unload test depends
        // on the button going first.
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [
          { "name": "UseBtn" },
          { "name": "Door", "active": false, "components": [ { "class": "Tamsel_EnableDisable",
              "enableEvent": [ { "on": "/Log", "call": "Probe.Note", "arg": "enabled" } ],
              "disableEvent": [ { "on": "/Log", "call": "Probe.Note", "arg": "disabled" } ] } ] },
          { "name": "Log", "components": [ { "class": "Probe", "label": "log" } ] } ] })");
        load("Main");
        useButton = &find("Main/UseBtn");
        gameplay::SetUseButtonLookup([this] { return useButton.get(); });
        // The probe's event list is static and outlives a test, so it is emptied once the scene is
        // loaded.
        test::Probe::events.clear();
    }
    // The lookup captures this fixture, so it has to be taken out before the fixture dies, or a
    // later call would use a dangling pointer.
    void TearDown() override { gameplay::SetUseButtonLookup(nullptr); }
    Events notes() {
        Events out;
        // The prefix is nine characters long, so "log:note:enabled" becomes "enabled"; rfind at
        // position 0 matches only at the start.
        for (const auto& e : test::Probe::events)
            if (e.rfind("log:note:", 0) == 0) out.push_back(e.substr(9));
        return out;
    }

    engine::Ref<engine::Object> useButton;
};

TEST_F(EnableDisableUseButton, DisablingFiresItsEventAndHidesTheUseButton) {
    find("Main/Door").setActive(true);
    EXPECT_EQ(notes(), Events{"enabled"});
    EXPECT_TRUE(useButton->activeSelf());
    find("Main/Door").setActive(false);
    EXPECT_EQ(notes(), (Events{"enabled", "disabled"}));
    EXPECT_FALSE(useButton->activeSelf());
}

TEST_F(EnableDisableUseButton, ADestroyedUseButtonIsLeftAlone) {
    find("Main/Door").setActive(true);
    rt->destroy(*useButton);
    // Cleared after the destroy, so that the final check sees only what disabling the door logs.
    log.lines.clear();
    find("Main/Door").setActive(false);
    EXPECT_EQ(notes(), (Events{"enabled", "disabled"}));
    EXPECT_TRUE(log.lines.empty()) << testing::PrintToString(log.lines);
}

// The scene unloads in order: the use button goes first, the door after it.
TEST_F(EnableDisableUseButton, UnloadingTheSceneTouchesNothingElse) {
    // The door has to be active before the unload; an inactive one would have no disable event
    // left to fire.
    find("Main/Door").setActive(true);
    writeFile("Other.scene", R"({ "scene": "Other", "objects": [] })");
    log.lines.clear();
    load("Other");
    EXPECT_EQ(notes(), (Events{"enabled", "disabled"}));
    EXPECT_TRUE(log.lines.empty()) << testing::PrintToString(log.lines);
}

}  // namespace
