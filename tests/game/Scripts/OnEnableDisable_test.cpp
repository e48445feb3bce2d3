// OnEnableDisable: the enable event at once or after its wait, never after the
// object went away first; the disable event each time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/OnEnableDisable.h"
#include "support/test_runtime.h"

namespace {

using Events = std::vector<std::string>;

// A popup whose enable and disable events both call a probe on another object, which keeps
// recording while the popup is inactive.
class EnableDisableEvents : public test::RuntimeTest {
protected:
    // The popup starts inactive, so the first enabling belongs to the test. The probe's records
    // from loading are dropped, leaving only what the test causes.
    void loadWith(float enableWait) {
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [
          { "name": "Log", "components": [ { "class": "Probe", "label": "log" } ] },
          { "name": "Popup", "active": false, "components": [ { "class": "OnEnableDisable",
              "enableWait": )" + std::to_string(enableWait) + R"(,
              "enableEvent": [ { "on": "/Log", "call": "Probe.Note", "arg": "enabled" } ],
              "disableEvent": [ { "on": "/Log", "call": "Probe.Note", "arg": "disabled" } ] } ] } ] })");
        load("Main");
        test::Probe::events.clear();
    }
    // Keeps the notes and drops the probe's other events. The prefix "log:note:" is 9 characters
    // long, so "log:note:enabled" becomes "enabled".
    Events notes() {
        Events out;
        for (const auto& e : test::Probe::events)
            if (e.rfind("log:note:", 0) == 0) out.push_back(e.substr(9));
        return out;
    }
    engine::Object& popup() { return find("Main/Popup"); }
};

TEST_F(EnableDisableEvents, WithoutAWaitTheEnableEventFiresWithTheEnabling) {
    loadWith(0);
    popup().setActive(true);
    // No frame has run since the enabling, so the event must have fired inside setActive.
    EXPECT_EQ(notes(), Events{"enabled"});
    popup().setActive(false);
    popup().setActive(true);
    EXPECT_EQ(notes(), (Events{"enabled", "disabled", "enabled"}));
}

TEST_F(EnableDisableEvents, AWaitDelaysTheEnableEventInGameTime) {
    loadWith(1);
    popup().setActive(true);
    // One frame short of the 1 s wait; the sixtieth frame completes it.
    frames(59);
    EXPECT_TRUE(notes().empty());
    frames(1);
    EXPECT_EQ(notes(), Events{"enabled"});

    // The wait stands still while the game is paused.
    popup().setActive(false);
    popup().setActive(true);
    // The second wait has just begun. Three seconds of frames at scale 0 must use up none of it,
    // so a full second is still needed afterwards.
    rt->setTimeScale(0);
    seconds(3);
    EXPECT_EQ(notes(), (Events{"enabled", "disabled"}));
    rt->setTimeScale(1);
    seconds(1);
    EXPECT_EQ(notes(), (Events{"enabled", "disabled", "enabled"}));
}

TEST_F(EnableDisableEvents, GoingAwayBeforeTheWaitEndsFiresNoEnableEvent) {
    loadWith(1);
    popup().setActive(true);
    seconds(0.5);
    popup().setActive(false);
    // Runs well past the moment the cancelled wait would have ended.
    seconds(2);
    EXPECT_EQ(notes(), Events{"disabled"});

    // Disabling only the behaviour ends its wait too.
    popup().setActive(true);
    seconds(0.5);
    // The object itself stays active here, yet the disable event fires as well, which gives the
    // second "disabled".
    popup().get<OnEnableDisable>()->setEnabled(false);
    seconds(2);
    EXPECT_EQ(notes(), (Events{"disabled", "disabled"}));
}

}  // namespace
