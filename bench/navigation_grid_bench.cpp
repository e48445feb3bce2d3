// A crowd walking a house: 100 agents on a 40 x 30 house (cells of 0.25, six rooms
// joined by doorways, furniture, 30 obstacles in all), each picking a new random
// destination on arrival, some of them inside furniture or walls (partial paths).
// One benchmark iteration is one 60 Hz frame: the scheduler's searches plus every
// agent's update.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/navigation/grid/nav_grid.h"
#include "engine/navigation/grid/nav_scheduler.h"
#include "engine/navigation/grid/nav_walker.h"

#include "bench_house.h"

namespace {

using namespace engine;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kAgents = 100;

// The house's boxes as the grid takes them: half extents, on the floor.
std::vector<NavObstacle> house() {
    std::vector<NavObstacle> out;
    for (const bench::HouseBox& b : bench::house())
        out.push_back({{b.x, 0, b.z}, {b.sizeX / 2, b.height / 2, b.sizeZ / 2}, b.yaw});
    return out;
}

struct Crowd {
    NavGrid grid{{{0, 0, 40, 30}, 0.25f, 0.25f}, house()};
    NavScheduler scheduler{grid};
    std::vector<NavWalker> agents;
    std::mt19937 rng{12345};
    long long frames = 0;

    float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rng() >> 8) / 16777216.0f; }
    Vec3 anywhere() { return {uniform(0.5f, 39.5f), 0, uniform(0.5f, 29.5f)}; }
    Vec3 onFloor() {
        for (;;) {
            Vec3 p = anywhere();
            if (grid.walkable(p)) return p;
        }
    }

    Crowd() {
        agents.reserve(kAgents);
        for (int i = 0; i < kAgents; ++i) {
            agents.emplace_back(onFloor());
            // One destination in five lands inside furniture or a wall.
            agents.back().setDestination(i % 5 == 0 ? anywhere() : onFloor());
        }
    }

    void frame() {
        scheduler.update();
        for (NavWalker& w : agents) {
            if (!w.pathPending() && w.remainingDistance() < 0.5f) w.setDestination(rng() % 5 == 0 ? anywhere() : onFloor());
            w.update(kDt, scheduler);
        }
        ++frames;
    }
};

// Steady walking: the start-up rush (every agent asking in the same frame) is
// played out first, then each frame is timed.
void BM_CrowdFrame(benchmark::State& state) {
    Crowd crowd;
    for (int i = 0; i < 1200; ++i) crowd.frame();
    const long long pathsBefore = crowd.scheduler.completedCount();
    long long work = 0;
    std::vector<double> times;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        crowd.frame();
        auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        work += crowd.scheduler.lastFrameWork();
    }
    const double n = static_cast<double>(state.iterations());
    std::sort(times.begin(), times.end());
    state.counters["paths_per_frame"] = static_cast<double>(crowd.scheduler.completedCount() - pathsBefore) / n;
    state.counters["work_per_frame"] = static_cast<double>(work) / n;
    state.counters["p99_us"] = times[times.size() * 99 / 100];
    state.counters["max_us"] = times.back();
}
BENCHMARK(BM_CrowdFrame)->Unit(benchmark::kMicrosecond);

// The start-up rush: 100 agents asking in the same frame, and the frames after
// until every one of them is walking.
void BM_CrowdStartRush(benchmark::State& state) {
    long long frames = 0;
    double us = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Crowd crowd;
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        auto pending = [&] {
            return std::any_of(crowd.agents.begin(), crowd.agents.end(), [](const NavWalker& w) { return w.pathPending(); });
        };
        while (pending()) crowd.frame();
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        frames += crowd.frames;
    }
    state.counters["frames_until_all_walk"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = us / static_cast<double>(frames);
}
BENCHMARK(BM_CrowdStartRush)->Unit(benchmark::kMillisecond);

}  // namespace
