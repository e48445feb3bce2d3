// Shared pieces for engine tests: a runtime over a temporary scene folder, a
// log capture, and a probe behaviour that records its lifecycle.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/runtime.h"

namespace engine {
struct PlatformServices;
}

namespace test {

// Every line written to the log while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines;
    bool contains(const std::string& part) const;

private:
    int sink_;
};

// A scene folder of its own, removed afterwards, and a runtime over it.
class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest();
    ~RuntimeTest() override;

    void writeFile(const std::string& relative, const std::string& text);
    // Requests the scene and runs the frame that loads it.
    void load(const std::string& scene);
    void frames(int n);
    void seconds(double s);  // round(s * 60) frames
    engine::Object& find(const std::string& path);

    std::filesystem::path dir;
    LogCapture log;
    // The service stand-ins (store in memory, test ad network, analytics sink,
    // device), attached to the runtime as the app attaches them.
    std::unique_ptr<engine::PlatformServices> services;
    std::unique_ptr<engine::Runtime> rt;
};

// Records "label:event" for every lifecycle callback into Probe::events.
class Probe : public engine::Behaviour {
    ENGINE_COMPONENT(Probe)
public:
    Probe() = default;
    static std::vector<std::string> events;

    std::string label;
    bool throwOnFrame = false;
    bool recordFrames = false;
    bool keepAcrossLoads = false;  // moves its object to the persistent scene when created
    engine::Ref<engine::Object> other;
    int counter = 0;

    void onCreate() override;
    void onEnable() override { events.push_back(label + ":enable"); }
    void onStart() override { events.push_back(label + ":start"); }
    void onFrame() override;
    void onDisable() override { events.push_back(label + ":disable"); }
    void onDestroy() override { events.push_back(label + ":destroy"); }
    void onTrigger(engine::Object& o) override { events.push_back(label + ":trigger:" + o.name()); }

    void Bump() { ++counter; }
    void Add(int n) { counter += n; }
    void Note(const std::string& s) { events.push_back(label + ":note:" + s); }
    engine::Routine Tick();  // records "label:tick" each second
};

}  // namespace test
