// A tiny game for driver tests: a spinner with a routine, a counter button, a
// prefab placed twice. It runs through the same app entry as the game.
#include <string>

#include "engine/app.h"
#include "engine/runtime.h"
#include "engine/services/ad_service.h"
#include "engine/services/device.h"
#include "engine/services/reward_calendar.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/time.h"
#include "engine/ui/text.h"

// Turns its object every frame, logs a tick every second, and offers Count and Boost to be called
// by name.
class SampleSpinner : public engine::Behaviour {
    ENGINE_COMPONENT(SampleSpinner)
public:
    SampleSpinner() = default;

    float speed = 90;  // degrees a second
    // Count uses this without a check, so the scene has to set it before Count is called.
    engine::Ref<engine::Text> label;
    int count = 0;

    // Started by name, which works only because the routine is registered under the same string
    // below.
    void onStart() override { startRoutine("Announce"); }
    void onFrame() override {
        // The angle is summed in a member and not read back from the object. At 90 degrees a
        // second, a frame of 1/60 s adds 1.5. Setting all three angles replaces any rotation the
        // scene gave the object.
        object().setLocalEulerAngles({0, angle_ += speed * engine::time::delta(), 0});
    }
    void Count() {
        ++count;
        label->text = "count " + std::to_string(count);
        engine::log::line("count " + std::to_string(count));
    }
    // Boosts multiply: from 90, two calls with 2 give 360.
    void Boost(float factor) { speed *= factor; }

private:
    engine::Routine Announce() {
        // The loop has no end of its own; it runs until the routine is stopped or its owner goes.
        // The wait comes first, so tick 1 is logged after one second and not at the start.
        for (int i = 1;; ++i) {
            co_await engine::waitSeconds(1.0);
            engine::log::line(object().name() + " tick " + std::to_string(i));
        }
    }
    float angle_ = 0;
};

// Scenes and scripts reach members by these strings, so renaming one here breaks them even though
// the code still compiles. The count and the angle are not registered and start from 0.
ENGINE_REGISTER(SampleSpinner, engine::Behaviour) {
    c.field("speed", &SampleSpinner::speed);
    c.field("label", &SampleSpinner::label);
    c.op("Count", &SampleSpinner::Count);
    c.op("Boost", &SampleSpinner::Boost);
    c.routine("Announce", &SampleSpinner::Announce);
}

// Asks the test ad network for a rewarded ad and reports what it hears.
class SampleAds : public engine::Behaviour {
    ENGINE_COMPONENT(SampleAds)
public:
    SampleAds() = default;

    void onCreate() override {
        auto& ads = engine::Runtime::current().ads();
        auto& device = engine::Runtime::current().device();
        engine::log::line(std::string("online ") + (device.online() ? "yes" : "no") + ", memory " +
                          std::to_string(device.systemMemoryMB()));
        // The listeners go on before initialise is called, so an event raised during that call is
        // heard too. Each id is kept for its removal in onDestroy.
        ids_[0] = ads.sdkInitialised.add([](const engine::AdSdkConfiguration&) { engine::log::line("ads ready"); });
        ids_[1] = ads.rewarded.loaded.add([](const engine::AdInfo&) { engine::log::line("rewarded loaded"); });
        ids_[2] = ads.rewarded.loadFailed.add(
            [](const std::string&, const engine::AdError&) { engine::log::line("rewarded failed"); });
        ids_[3] = ads.rewarded.rewardReceived.add(
            [](const engine::AdReward&, const engine::AdInfo&) { engine::log::line("rewarded reward"); });
        ids_[4] = ads.rewarded.hidden.add([](const engine::AdInfo&) { engine::log::line("rewarded hidden"); });
        ads.setSdkKey("sample-key");
        ads.initialise();
        // Nothing in this chain is checked: the active scene must hold an object named Calendar
        // with a RewardCalendar on it.
        auto* calendar = engine::Runtime::current().activeScene()->find("Calendar")->get<engine::RewardCalendar>();
        calendar->calendar().prizeClaimed.add([](int day) { engine::log::line("day " + std::to_string(day)); });
    }
    // The ad service belongs to the runtime and not to this component. Listeners left behind would
    // go on logging after it is gone, and a second SampleAds would then log each event twice.
    void onDestroy() override {
        auto& ads = engine::Runtime::current().ads();
        ads.sdkInitialised.remove(ids_[0]);
        ads.rewarded.loaded.remove(ids_[1]);
        ads.rewarded.loadFailed.remove(ids_[2]);
        ads.rewarded.rewardReceived.remove(ids_[3]);
        ads.rewarded.hidden.remove(ids_[4]);
    }
    // Load and Show must name the same ad unit, or Show would ask for one that was never loaded.
    void Load() { engine::Runtime::current().ads().loadRewarded("sample-rewarded"); }
    void Show() { engine::Runtime::current().ads().showRewarded("sample-rewarded"); }

private:
    // The slot number ties each listener to its event, so the order in onCreate and onDestroy must
    // agree.
    int ids_[5] = {};
};

ENGINE_REGISTER(SampleAds, engine::Behaviour) {
    c.op("Load", &SampleAds::Load);
    c.op("Show", &SampleAds::Show);
}

// Puts the test network's banner and MREC on screen, for the layout dump.
class SampleAdViews : public engine::Behaviour {
    ENGINE_COMPONENT(SampleAdViews)
public:
    SampleAdViews() = default;

    void onCreate() override {
        auto& ads = engine::Runtime::current().ads();
        ads.initialise();
        // Creating a view and showing it are separate calls. Banner and Mrec below must use the
        // ids given here.
        ads.createBanner("sample-banner", engine::ScreenAnchor::BottomCentre);
        ads.createMrec("sample-mrec", engine::ScreenAnchor::CentreLeft);
    }
    void Banner() { engine::Runtime::current().ads().showBanner("sample-banner"); }
    void Mrec() { engine::Runtime::current().ads().showMrec("sample-mrec"); }
};

ENGINE_REGISTER(SampleAdViews, engine::Behaviour) {
    c.op("Banner", &SampleAdViews::Banner);
    c.op("Mrec", &SampleAdViews::Mrec);
}

// Switches scenes for driver scripts.
class SampleLoader : public engine::Behaviour {
    ENGINE_COMPONENT(SampleLoader)
public:
    SampleLoader() = default;
    // The scene name is the operation's argument, so one component can serve buttons that lead to
    // different scenes.
    void Go(const std::string& scene) { engine::Runtime::current().loadScene(scene); }
    void Quit() { engine::Runtime::current().quit(); }
};

ENGINE_REGISTER(SampleLoader, engine::Behaviour) {
    c.op("Go", &SampleLoader::Go);
    c.op("Quit", &SampleLoader::Quit);
}

int main(int argc, char** argv) {
    engine::AppInfo info;
    info.name = "sample";
    info.title = "Driver sample";
    info.firstScene = "Sample";
    // The directory is a macro supplied by the build, so the program doesn't depend on the folder
    // it is started from to find its scenes.
    info.sceneDir = SAMPLE_SCENE_DIR;
    // What runApp returns becomes the exit status of the process.
    return engine::runApp(info, argc, argv);
}
