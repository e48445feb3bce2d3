// A headless frame of the GamePlay intro, every baby of the level walking its
// route, on the game's real scene files.
#include <benchmark/benchmark.h>

#include <memory>

#include "services/platform_services.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/runtime.h"

namespace {

void BM_GameplayIntroFrame(benchmark::State& state) {
    int sink = engine::log::addSink([](engine::LogLevel, std::string_view) {});
    engine::PlatformServices services({}, 1);
    engine::RuntimeConfig config;
    config.sceneDir = PEEKABOO_SCENE_DIR;
    engine::Runtime rt(config);
    services.attach(rt);
    // Level 0 (one baby) and the last level (three babies walking four move points).
    services.prefs.setInt("SelectedLevel", static_cast<int>(state.range(0)));
    services.prefs.setInt("SelectedGun", 5);
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rt.loadScene("GamePlay");
        rt.frame(1.0 / 60.0);
        state.ResumeTiming();
        // Ten seconds of the intro, all of it babies walking.
        for (int i = 0; i < 600; ++i) rt.frame(1.0 / 60.0);
        frames += 600;
    }
    state.counters["frame_time"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    engine::log::removeSink(sink);
}
BENCHMARK(BM_GameplayIntroFrame)->Arg(0)->Arg(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
