// Building the UI's triangles for one frame, on the game's real scene files:
// the main menu standing still, and level 0's seeking HUD (the player's
// counters, the stamina bar, the joystick and buttons). Each as a fresh build,
// every widget tessellated from its shapes, and through the cache the window
// keeps from frame to frame, where nothing on screen changed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/pref_store.h"
#include "engine/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_layout.h"
#include "render/gl/font_atlas.h"
#include "render/gl/ui_mesh.h"
#include "services/platform_services.h"

namespace {

using namespace engine;

void run(Runtime& rt, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) rt.frame(1.0 / 60.0);
}

// A runtime showing the screen the benchmark's argument names: 0 the menu,
// 1 the seeking HUD.
struct Screen {
    int sink = log::addSink([](LogLevel, std::string_view) {});
    PlatformServices services{{}, 1};
    Runtime rt{[] {
        RuntimeConfig config;
        config.sceneDir = PEEKABOO_SCENE_DIR;
        return config;
    }()};
    gfx::FontAtlas font = gfx::FontAtlas::load(PEEKABOO_FONT_FILE);

    explicit Screen(bool seeking) {
        services.attach(rt);
        services.prefs.setInt("SelectedLevel", 0);
        services.prefs.setInt("SelectedGun", 5);
        rt.loadScene(seeking ? "GamePlay" : "MainMenu");
        // The menu's entrance tweens, or the level's intro, played out.
        run(rt, seeking ? 31 : 3);
        if (seeking) {
            if (Object* ok = rt.find("GamePlay/Canvas/ObjectivePanel/Window/OkButton"))
                if (auto* button = ok->get<Button>()) button->click();
            run(rt, 1);
        }
    }
    ~Screen() { log::removeSink(sink); }
};

const Vec2 kPhone{390, 844};

void BM_UiMeshFresh(benchmark::State& state) {
    Screen screen(state.range(0) == 1);
    const std::vector<UiElement> elements = layoutUi(screen.rt, kPhone);
    std::vector<gfx::UiVertex> out;
    for (auto _ : state) {
        out.clear();
        gfx::buildUiMesh(elements, &screen.font, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["widgets"] = static_cast<double>(elements.size());
    state.counters["vertices"] = static_cast<double>(out.size());
}
BENCHMARK(BM_UiMeshFresh)->ArgName("seeking")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_UiMeshCached(benchmark::State& state) {
    Screen screen(state.range(0) == 1);
    const std::vector<UiElement> elements = layoutUi(screen.rt, kPhone);
    std::vector<gfx::UiVertex> out;
    gfx::UiMeshCache cache;
    cache.build(elements, &screen.font, out);
    for (auto _ : state) {
        out.clear();
        cache.build(elements, &screen.font, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["rebuilt"] = static_cast<double>(cache.rebuilt());
    state.counters["vertices"] = static_cast<double>(out.size());
}
BENCHMARK(BM_UiMeshCached)->ArgName("seeking")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a frame pays before the mesh: placing every widget on the screen.
void BM_UiLayout(benchmark::State& state) {
    Screen screen(state.range(0) == 1);
    for (auto _ : state) benchmark::DoNotOptimize(layoutUi(screen.rt, kPhone).data());
}
BENCHMARK(BM_UiLayout)->ArgName("seeking")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
