// Navigation for the running scenes: the floor grid baked from the NavArea and the
// NavBlockers, the search scheduler the agents share, and the step that moves every
// enabled NavAgent (at addFrameStep, after the behaviours' onFrame, so a destination
// set in onFrame is asked for in the same frame).
//
// The grid is baked lazily: at the first step that has agents to move after a
// blocker or area was added, enabled, disabled or destroyed (so a scene load bakes
// once, when its objects are all there), or on demand through grid(). Baking again
// starts every agent's search over on the new grid. Without a NavArea the agents
// cannot move: one error line says so and they report an infinite remaining
// distance (see nav_agent.h).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/navigation/grid/nav_grid.h"
#include "engine/navigation/grid/nav_scheduler.h"
#include "engine/runtime.h"

namespace engine {

class NavAgent;
class NavArea;
class NavBlocker;

class NavigationSystem final : public System {
public:
    explicit NavigationSystem(Runtime& runtime);
    ~NavigationSystem() override;

    // The floor, baked now if anything changed; nullptr without a usable NavArea.
    const NavGrid* grid();
    // Bake again before the next step (a blocker was moved by code).
    void invalidate() { dirty_ = true; }

    std::size_t agentCount() const { return agents_.size(); }
    // Bakes so far, for tools and tests.
    int bakeCount() const { return bakes_; }
    // Searches queued or running.
    int pendingSearches() const { return scheduler_ ? scheduler_->pendingCount() : 0; }

private:
    friend class NavAgent;
    friend class NavArea;
    friend class NavBlocker;

    void addAgent(NavAgent& agent);
    void removeAgent(NavAgent& agent);
    void addArea(NavArea& area);
    void removeArea(NavArea& area);
    void addBlocker(NavBlocker& blocker);
    void removeBlocker(NavBlocker& blocker);

    void step();
    void bake();
    NavArea* pickArea();

    Runtime& runtime_;
    std::vector<NavAgent*> agents_;
    std::vector<NavArea*> areas_;
    std::vector<NavBlocker*> blockers_;
    // The scheduler's searches point into the grid: it goes first.
    std::shared_ptr<const NavGrid> grid_;
    // The last few floors baked, by what they were baked from: a level that
    // opens the same doorways as one before, or a scene loaded again, takes its
    // floor from here instead of baking it anew.
    struct Baked {
        NavGridSettings settings;
        std::vector<NavObstacle> boxes;
        std::shared_ptr<const NavGrid> grid;
    };
    static constexpr std::size_t kKeptFloors = 4;
    std::vector<Baked> kept_;
    std::unique_ptr<NavScheduler> scheduler_;
    bool dirty_ = true;
    bool reportedNoFloor_ = false;
    int bakes_ = 0;
};

}  // namespace engine
