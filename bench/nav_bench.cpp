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

#include "engine/nav/nav_grid.h"
#include "engine/nav/nav_scheduler.h"
#include "engine/nav/nav_walker.h"

namespace {

using namespace engine;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kAgents = 100;

std::vector<NavObstacle> house() {
    auto wallX = [](float x, float z0, float z1) { return NavObstacle{{x, 0, (z0 + z1) / 2}, {0.1f, 1.5f, (z1 - z0) / 2}, 0}; };
    auto wallZ = [](float z, float x0, float x1) { return NavObstacle{{(x0 + x1) / 2, 0, z}, {(x1 - x0) / 2, 1.5f, 0.1f}, 0}; };
    return {
        // Outer walls.
        wallZ(0.1f, 0, 40), wallZ(29.9f, 0, 40), wallX(0.1f, 0, 30), wallX(39.9f, 0, 30),
        // Inner walls, doorways 1.2 wide.
        wallX(13, 0, 6), wallX(13, 7.2f, 22), wallX(13, 23.2f, 30),
        wallX(27, 0, 9), wallX(27, 10.2f, 19), wallX(27, 20.2f, 30),
        wallZ(15, 0, 5), wallZ(15, 6.2f, 19), wallZ(15, 20.2f, 33), wallZ(15, 34.2f, 40),
        // Furniture.
        {{4, 0, 4}, {1.0f, 0.4f, 2.0f}, 0},      // bed
        {{9, 0, 10}, {1.2f, 0.4f, 0.5f}, 30},    // sofa
        {{7, 0, 5}, {0.5f, 0.4f, 0.5f}, 45},     // armchair
        {{20, 0, 5}, {1.5f, 0.4f, 1.0f}, 0},     // table
        {{18, 0, 10}, {0.8f, 0.4f, 0.3f}, -20},  // cabinet
        {{23, 0, 12}, {0.6f, 0.4f, 0.6f}, 0},    // plant
        {{33, 0, 4}, {2.0f, 0.4f, 0.4f}, 0},     // counter
        {{35, 0, 10}, {1.0f, 0.4f, 1.0f}, 15},   // island
        {{30, 0, 12}, {0.4f, 0.4f, 0.4f}, 0},    // stool
        {{5, 0, 22}, {1.5f, 0.4f, 0.8f}, 0},     // desk
        {{9, 0, 26}, {0.5f, 0.4f, 1.5f}, 60},    // shelf
        {{20, 0, 21}, {2.0f, 0.4f, 1.0f}, 10},   // dining table
        {{16, 0, 27}, {0.6f, 0.4f, 0.6f}, 0},    // chest
        {{24, 0, 25}, {1.0f, 0.4f, 0.4f}, -35},  // bench
        {{33, 0, 22}, {1.8f, 0.4f, 1.0f}, 0},    // bath
        {{37, 0, 27}, {0.5f, 0.4f, 0.5f}, 0},    // basin
    };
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
