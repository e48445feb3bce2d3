// Frame costs of the runtime: per-frame callbacks, moving objects, waiting
// routines. Each benchmark builds its scene once and times whole frames.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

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
    World() {
        engine::RuntimeConfig config;
        config.sceneDir = std::filesystem::temp_directory_path();
        rt = std::make_unique<engine::Runtime>(config);
    }
    void frame() { rt->frame(1.0 / 60.0); }
    std::unique_ptr<engine::Runtime> rt;
};

void BM_EmptyFrameCallbacks(benchmark::State& state) {
    World w;
    for (int i = 0; i < 10000; ++i) w.rt->createObject("o").add<EmptyFrame>();
    w.frame();  // starts
    for (auto _ : state) w.frame();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_EmptyFrameCallbacks)->Unit(benchmark::kMicrosecond);

// 10,000 objects, each moved by its own behaviour every frame.
void BM_MovingObjects(benchmark::State& state) {
    World w;
    for (int i = 0; i < 10000; ++i) w.rt->createObject("o").add<Mover>();
    w.frame();
    for (auto _ : state) w.frame();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_MovingObjects)->Unit(benchmark::kMicrosecond);

// The same count in families of four, every member moving: each child's world
// matrix also goes through its moving parent.
void BM_MovingFamilies(benchmark::State& state) {
    World w;
    for (int i = 0; i < 2500; ++i) {
        auto& root = w.rt->createObject("root");
        root.add<Mover>();
        for (int j = 0; j < 3; ++j) w.rt->createObject("child", &root).add<Mover>();
    }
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

}  // namespace


BENCHMARK_MAIN();
