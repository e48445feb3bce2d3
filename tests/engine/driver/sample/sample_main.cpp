// A tiny game for driver tests: a spinner with a routine, a counter button, a
// prefab placed twice. It runs through the same app entry as the game.
#include <string>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/time.h"
#include "engine/ui/text.h"

class SampleSpinner : public engine::Behaviour {
    ENGINE_COMPONENT(SampleSpinner)
public:
    SampleSpinner() = default;

    float speed = 90;  // degrees a second
    engine::Ref<engine::Text> label;
    int count = 0;

    void onStart() override { startRoutine("Announce"); }
    void onFrame() override {
        object().setLocalEulerAngles({0, angle_ += speed * engine::time::delta(), 0});
    }
    void Count() {
        ++count;
        label->text = "count " + std::to_string(count);
        engine::log::line("count " + std::to_string(count));
    }
    void Boost(float factor) { speed *= factor; }

private:
    engine::Routine Announce() {
        for (int i = 1;; ++i) {
            co_await engine::waitSeconds(1.0);
            engine::log::line(object().name() + " tick " + std::to_string(i));
        }
    }
    float angle_ = 0;
};

ENGINE_REGISTER(SampleSpinner, engine::Behaviour) {
    c.field("speed", &SampleSpinner::speed);
    c.field("label", &SampleSpinner::label);
    c.op("Count", &SampleSpinner::Count);
    c.op("Boost", &SampleSpinner::Boost);
    c.routine("Announce", &SampleSpinner::Announce);
}

int main(int argc, char** argv) {
    engine::AppInfo info;
    info.name = "sample";
    info.title = "Driver sample";
    info.firstScene = "Sample";
    info.sceneDir = SAMPLE_SCENE_DIR;
    return engine::runApp(info, argc, argv);
}
