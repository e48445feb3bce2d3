/*
 * Gives each engine test its own scene folder, services and runtime, and captures what is logged
 * meanwhile. A test writes scene files, loads one and steps the runtime in frames of 1/60 s, so
 * game time passes without waiting. Probes placed in a scene append to one static list shared by
 * them all, which the fixture empties before each test.
 */
#include "support/test_runtime.h"

#include "services/platform_services.h"

#include <fstream>
#include <random>

namespace test {

LogCapture::LogCapture()
    : sink_(engine::log::addSink([this](engine::LogLevel, std::string_view text) { lines.emplace_back(text); })) {}

// The sink holds a pointer to this object, so it must be removed before the lines go away.
LogCapture::~LogCapture() { engine::log::removeSink(sink_); }

bool LogCapture::contains(const std::string& part) const {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

RuntimeTest::RuntimeTest() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("peekaboo-test-" + std::to_string(rd()));
    std::filesystem::create_directories(dir / "prefabs");
    Probe::events.clear();
    engine::RuntimeConfig config;
    config.sceneDir = dir;
    config.firstScene = "Main";
    services = std::make_unique<engine::PlatformServices>(std::filesystem::path{}, 1);
    rt = std::make_unique<engine::Runtime>(config);
    services->attach(*rt);
}

RuntimeTest::~RuntimeTest() {
    // The runtime goes before the services attached to it, and the folder last. The error code
    // keeps a failed removal from throwing out of the destructor.
    rt.reset();
    services.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void RuntimeTest::writeFile(const std::string& relative, const std::string& text) {
    auto path = dir / relative;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load reads it.
    std::ofstream(path) << text;
}

void RuntimeTest::load(const std::string& scene) {
    rt->loadScene(scene);
    rt->frame(1.0 / 60.0);
}

void RuntimeTest::frames(int n) {
    for (int i = 0; i < n; ++i) rt->frame(1.0 / 60.0);
}

// The cast cuts off the fraction, so 0.5 is added to round to the nearest frame.
void RuntimeTest::seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }

engine::Object& RuntimeTest::find(const std::string& path) {
    engine::Object* o = rt->find(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
}

std::vector<std::string> Probe::events;

void Probe::onCreate() {
    events.push_back(label + ":create");
    if (keepAcrossLoads) engine::Runtime::current().keepAcrossLoads(object());
}

void Probe::onFrame() {
    ++counter;
    if (recordFrames) events.push_back(label + ":frame");
    // Thrown last, so a failing frame is still counted and recorded.
    if (throwOnFrame) throw std::runtime_error("probe failed on purpose");
}

engine::Routine Probe::Tick() {
    for (;;) {
        co_await engine::waitSeconds(1.0);
        events.push_back(label + ":tick");
    }
}

ENGINE_REGISTER(Probe, engine::Behaviour) {
    c.field("label", &Probe::label);
    c.field("throwOnFrame", &Probe::throwOnFrame);
    c.field("recordFrames", &Probe::recordFrames);
    c.field("keepAcrossLoads", &Probe::keepAcrossLoads);
    c.field("other", &Probe::other);
    c.field("counter", &Probe::counter);
    c.op("Bump", &Probe::Bump);
    c.op("Add", &Probe::Add);
    c.op("Note", &Probe::Note);
    c.routine("Tick", &Probe::Tick);
}

}  // namespace test
