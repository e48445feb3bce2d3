// A house full of walking agents, timed as whole runtime frames: 100 NavAgents on
// a 40 x 30 house (six rooms joined by doorways, furniture; 30 blockers in all),
// each sent somewhere new by a small behaviour when it arrives, one destination in
// five inside furniture or a wall. A frame is everything the runtime does: the
// behaviours' onFrame, the shared path searches (spread over frames by the
// scheduler's budget), moving and turning every agent's object.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/class_info.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/nav_area.h"
#include "engine/navigation/nav_blocker.h"
#include "engine/navigation/navigation_system.h"
#include "engine/object.h"
#include "engine/runtime.h"

#include "bench_house.h"

namespace {

using namespace engine;

constexpr int kAgents = 100;

// Sends its agent to a random spot of the house whenever it has arrived.
class Wanderer : public Behaviour {
    ENGINE_COMPONENT(Wanderer)
public:
    Wanderer() = default;
    void onStart() override { agent_ = object().get<NavAgent>(); }
    void onFrame() override {
        if (!served_ && asked_ && !agent_->pathPending()) {
            served_ = true;
            ++served;
        }
        if (agent_->pathPending() || agent_->remainingDistance() >= 0.5f) return;
        asked_ = true;
        ++arrivals;
        Random& r = Runtime::current().random();
        const Vec3 anywhere{r.range(0.5f, 39.5f), 0, r.range(0.5f, 29.5f)};
        if (r.range(0, 5) == 0) {
            agent_->setDestination(anywhere);
            return;
        }
        const NavGrid* grid = Runtime::current().system<NavigationSystem>().grid();
        Vec3 p = anywhere;
        while (!grid->walkable(p)) p = {r.range(0.5f, 39.5f), 0, r.range(0.5f, 29.5f)};
        agent_->setDestination(p);
    }
    static inline long long arrivals = 0;
    static inline int served = 0;  // agents whose first path came back

private:
    NavAgent* agent_ = nullptr;
    bool asked_ = false, served_ = false;
};
ENGINE_REGISTER(Wanderer, Behaviour) {}

struct Box {
    Vec3 center, size;
    float yaw;
};

// The house's boxes as blockers take them: full sizes, standing on the floor.
std::vector<Box> house() {
    std::vector<Box> out;
    for (const bench::HouseBox& b : bench::house())
        out.push_back({{b.x, b.height / 2, b.z}, {b.sizeX, b.height, b.sizeZ}, b.yaw});
    return out;
}

struct House {
    House() {
        RuntimeConfig config;
        config.sceneDir = std::filesystem::temp_directory_path();
        rt = std::make_unique<Runtime>(config);
        Object& floor = rt->createObject("Floor");
        auto* area = floor.add<NavArea>();
        area->center = {20, 0, 15};
        area->size = {40, 0, 30};
        for (const Box& b : house()) {
            Object& o = rt->createObject("Blocker");
            o.setPosition(b.center);
            o.setEulerAngles({0, b.yaw, 0});
            o.add<NavBlocker>()->size = b.size;
        }
        const NavGrid* grid = rt->system<NavigationSystem>().grid();
        Random& r = rt->random();
        for (int i = 0; i < kAgents; ++i) {
            Vec3 p;
            do p = {r.range(0.5f, 39.5f), 0, r.range(0.5f, 29.5f)};
            while (!grid->walkable(p));
            Object& o = rt->createObject("Baby");
            o.setPosition(p);
            o.add<NavAgent>();
            o.add<Wanderer>();
        }
    }
    void frame() { rt->frame(1.0 / 60.0); }
    std::unique_ptr<Runtime> rt;
};

void BM_HouseFrame(benchmark::State& state) {
    House h;
    // Play out the start-up rush (every agent asking in the same frame) first.
    for (int i = 0; i < 1200; ++i) h.frame();
    const long long before = Wanderer::arrivals;
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        h.frame();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    const double n = static_cast<double>(state.iterations());
    state.counters["new_paths_per_frame"] = static_cast<double>(Wanderer::arrivals - before) / n;
    state.counters["p50_us"] = times[times.size() / 2];
    state.counters["p99_us"] = times[times.size() * 99 / 100];
    state.counters["max_us"] = times.back();
}
BENCHMARK(BM_HouseFrame)->Unit(benchmark::kMicrosecond);

// The first frames of a level: the bake and 100 agents asking at once.
void BM_HouseStartRush(benchmark::State& state) {
    double us = 0;
    long long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto h = std::make_unique<House>();
        state.ResumeTiming();
        Wanderer::served = 0;
        auto t0 = std::chrono::steady_clock::now();
        while (Wanderer::served < kAgents) {
            h->frame();
            ++frames;
        }
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        h.reset();
        state.ResumeTiming();
    }
    state.counters["frames_until_all_walk"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = us / static_cast<double>(frames);
}
BENCHMARK(BM_HouseStartRush)->Unit(benchmark::kMillisecond);

// Baking the floor of the house again (a blocker added or removed at run time).
void BM_HouseBake(benchmark::State& state) {
    House h;
    auto& nav = h.rt->system<NavigationSystem>();
    for (auto _ : state) {
        nav.invalidate();
        benchmark::DoNotOptimize(nav.grid());
    }
}
BENCHMARK(BM_HouseBake)->Unit(benchmark::kMicrosecond);

}  // namespace
