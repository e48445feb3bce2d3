// Shares path searching among all agents of a scene so that a crowd asking for paths
// in the same frame does not stall it: every update() spends at most one frame's
// budget of search work.
//
// Fairness: requests are served first come, first served. A few searches run side
// by side and share each frame's budget in turn, starting one further along every
// frame, so a long search never holds the short ones behind it for more than its
// share. A finished search frees its slot for the next request within the same frame
// while budget is left.
//
// A request lives as long as somebody holds its handle: dropping the handle cancels
// it, queued or running. Handles stay valid after the scheduler is gone (they simply
// never finish then).
//
// Call update() once per frame, before the agents' own updates read their results.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/navigation/grid/nav_grid.h"
#include "engine/navigation/grid/nav_search.h"

namespace engine {

class NavRequest {
public:
    bool done() const { return done_; }
    // Valid once done().
    const NavPath& path() const { return path_; }
    NavPath& path() { return path_; }
    Vec3 start() const { return start_; }
    Vec3 goal() const { return goal_; }

private:
    friend class NavScheduler;
    Vec3 start_, goal_;
    bool done_ = false;
    NavPath path_;
};

class NavScheduler {
public:
    // About 50 us of searching on a desktop core.
    static constexpr int kDefaultBudget = 1000;
    static constexpr int kDefaultSlots = 4;

    // The grid must outlive the scheduler. Throws std::invalid_argument for a budget
    // below 1 or fewer than 1 slot.
    explicit NavScheduler(const NavGrid& grid, int nodeBudgetPerFrame = kDefaultBudget,
                          int concurrentSearches = kDefaultSlots);

    const NavGrid& grid() const { return *grid_; }

    int nodeBudget() const { return budget_; }
    void setNodeBudget(int nodesPerFrame);

    // Queues a search; throws std::invalid_argument for non-finite points.
    std::shared_ptr<NavRequest> submit(Vec3 start, Vec3 goal);

    // One frame of searching.
    void update();

    // Requests queued or running (cancelled ones drop out at the next update).
    int pendingCount() const;
    int lastFrameWork() const { return lastFrameWork_; }
    long long completedCount() const { return completed_; }

private:
    struct Slot {
        explicit Slot(const NavGrid& grid) : search(grid) {}
        NavSearch search;
        std::shared_ptr<NavRequest> request;
    };

    bool fill(Slot& slot);

    const NavGrid* grid_;
    int budget_;
    std::vector<Slot> slots_;
    std::deque<std::shared_ptr<NavRequest>> queue_;
    size_t firstSlot_ = 0;
    int lastFrameWork_ = 0;
    long long completed_ = 0;
};

}  // namespace engine
