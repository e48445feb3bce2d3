// Frame costs of the runtime: per-frame callbacks, moving objects, waiting
// routines, each at 1,000, 10,000 and 100,000 where the count matters, so that
// the cost per object can be compared across sizes. Each frame benchmark builds
// its scene once and times whole frames; the teardown benchmarks time taking a
// scene of top-level objects down, as a scene switch or the end of a run does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/class_info.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/time.h"

namespace {

class EmptyFrame : public engine::Behaviour {
    ENGINE_COMPONENT(EmptyFrame)
public:
    EmptyFrame() = default;
    void onFrame() override { benchmark::DoNotOptimize(this); }
};
ENGINE_REGISTER(EmptyFrame, engine::Behaviour) {}

class Mover : public engine::Behaviour {
    ENGINE_COMPONENT(Mover)
public:
    Mover() = default;
    void onFrame() override {
        float dt = engine::time::delta();
        object().translate({speed * dt, 0, 0});
    }
    float speed = 1;
};
ENGINE_REGISTER(Mover, engine::Behaviour) {}

class Idle : public engine::Behaviour {
    ENGINE_COMPONENT(Idle)
public:
    Idle() = default;
};
ENGINE_REGISTER(Idle, engine::Behaviour) {}

engine::Routine longWait(double seconds) { co_await engine::waitSeconds(seconds); }

struct World {
    explicit World(std::filesystem::path sceneDir = std::filesystem::temp_directory_path()) {
        engine::RuntimeConfig config;
        config.sceneDir = std::move(sceneDir);
        rt = std::make_unique<engine::Runtime>(config);
    }
    void frame() { rt->frame(1.0 / 60.0); }
    std::unique_ptr<engine::Runtime> rt;
};

void BM_EmptyFrameCallbacks(benchmark::State& state) {
    const auto n = state.range(0);
    World w;
    for (int i = 0; i < n; ++i) w.rt->createObject("o").add<EmptyFrame>();
    w.frame();  // starts
    for (auto _ : state) w.frame();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EmptyFrameCallbacks)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Objects each moved by its own behaviour every frame, headless: nothing reads
// their world matrices.
void BM_MovingObjects(benchmark::State& state) {
    const auto n = state.range(0);
    World w;
    for (int i = 0; i < n; ++i) w.rt->createObject("o").add<Mover>();
    w.frame();
    for (auto _ : state) w.frame();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MovingObjects)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same with a render step attached, as in a window: every moved object's
// world matrix is brought up to date before the (here empty) drawing.
void BM_MovingObjectsDrawn(benchmark::State& state) {
    const auto n = state.range(0);
    World w;
    w.rt->addRenderStep([] {});
    for (int i = 0; i < n; ++i) w.rt->createObject("o").add<Mover>();
    w.frame();
    for (auto _ : state) w.frame();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MovingObjectsDrawn)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same count in families of four, every member moving: each child's world
// matrix also goes through its moving parent.
void BM_MovingFamilies(benchmark::State& state) {
    World w;
    for (int i = 0; i < 2500; ++i) {
        auto& root = w.rt->createObject("root");
        root.add<Mover>();
        for (int j = 0; j < 3; ++j) w.rt->createObject("child", &root).add<Mover>();
    }
    w.rt->addRenderStep([] {});
    w.frame();
    for (auto _ : state) w.frame();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_MovingFamilies)->Unit(benchmark::kMicrosecond);

void BM_WaitingRoutines(benchmark::State& state) {
    World w;
    // 50,000 routines on 5,000 behaviours, none due while timed.
    for (int i = 0; i < 5000; ++i) {
        auto* idle = w.rt->createObject("o").add<Idle>();
        for (int j = 0; j < 10; ++j) idle->startRoutine(longWait(1e6 + i + j));
    }
    w.frame();
    for (auto _ : state) w.frame();
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_WaitingRoutines)->Unit(benchmark::kMicrosecond);

// Each object's behaviour hears its disable and destroy, as game behaviours do.
class Watched : public engine::Behaviour {
    ENGINE_COMPONENT(Watched)
public:
    Watched() = default;
    void onDisable() override { ++disabled; }
    void onDestroy() override { ++destroyed; }
    static inline long disabled = 0, destroyed = 0;
};
ENGINE_REGISTER(Watched, engine::Behaviour) {}

void populate(World& w, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) w.rt->createObject("o").add<Watched>();
    w.frame();
}

void checkTornDown(benchmark::State& state, long expected) {
    if (Watched::disabled != expected || Watched::destroyed != expected) state.SkipWithError("not every behaviour heard its teardown");
    Watched::disabled = Watched::destroyed = 0;
}

// The runtime destroyed with n top-level objects in its scene.
void BM_Teardown(benchmark::State& state) {
    const auto n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<World>();
        populate(*w, n);
        Watched::disabled = Watched::destroyed = 0;
        state.ResumeTiming();
        w.reset();
        state.PauseTiming();
        checkTornDown(state, static_cast<long>(n));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Teardown)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A switch from a scene of n top-level objects to an empty scene file.
void BM_SceneSwitchTeardown(benchmark::State& state) {
    const auto n = state.range(0);
    auto dir = std::filesystem::temp_directory_path() / ("runtime_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Empty.scene") << R"({ "scene": "Empty", "objects": [] })";
    for (auto _ : state) {
        state.PauseTiming();
        World w(dir);
        populate(w, n);
        w.rt->loadScene("Empty");
        Watched::disabled = Watched::destroyed = 0;
        state.ResumeTiming();
        w.frame();
        state.PauseTiming();
        checkTornDown(state, static_cast<long>(n));
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SceneSwitchTeardown)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
