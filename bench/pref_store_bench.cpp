// Cost of one save of a store the size the game keeps (about 30 keys) after one
// value changed. durable: until it is on disk (serialize, write and sync the
// file, rename it, link the last good copy). gameThread: what the frame pays,
// the text handed to the store's writer. The folder is made under
// $PREF_BENCH_DIR (default /tmp); point it at the disk you want to measure, as
// tmpfs syncs for free.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "engine/pref_store.h"

namespace {

namespace fs = std::filesystem;

fs::path makeFolder() {
    const char* base = std::getenv("PREF_BENCH_DIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/pref_store_bench.XXXXXX";
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

void saveOfOneChange(benchmark::State& state, bool durable) {
    const fs::path dir = makeFolder();
    if (dir.empty()) {
        state.SkipWithError("cannot create a bench folder");
        return;
    }
    {
        engine::PrefStore store(dir / "prefs.json");
        for (int i = 0; i < 10; ++i) store.setInt("CurrentGun" + std::to_string(i), 1);
        for (const char* key : {"TotalCoins", "TotalLevelUnlocked", "SelectedLevel", "SelectedGun", "RemoveAds",
                                "MiniGame", "gameID", "MY_REWARD_KEY", "Privacy", "Quality"})
            store.setInt(key, 3);
        for (int i = 0; i < 9; ++i) store.setInt("extra" + std::to_string(i), i * 1000);
        store.setFloat("gunsFiller", 0.5f);
        store.save();

        int coins = 0;
        for (auto _ : state) {
            store.setInt("TotalCoins", ++coins);
            store.save();
            if (durable) store.flush();
        }
        store.flush();
        if (store.dirty()) state.SkipWithError("a save failed");
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

BENCHMARK_CAPTURE(saveOfOneChange, durable, true)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(saveOfOneChange, gameThread, false)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
