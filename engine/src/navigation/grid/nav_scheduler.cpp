/*
 * Shares a fixed amount of path-search work per frame among several searches. submit() queues a
 * request, fill() moves it from the queue into a free slot, and update() steps the slots in turns
 * until the budget is spent or nothing runs. Ownership doubles as cancellation: once the scheduler
 * holds the last reference to a request, it drops that request.
 */
#include "engine/navigation/grid/nav_scheduler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace engine {
namespace {

// Below this a slice spends more time switching searches than searching.
constexpr int kMinSlice = 32;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

NavScheduler::NavScheduler(const NavGrid& grid, int nodeBudgetPerFrame, int concurrentSearches)
    : grid_(&grid), budget_(nodeBudgetPerFrame) {
    // At least one slot must exist, because update() takes remainders by the slot count.
    if (nodeBudgetPerFrame < 1) throw std::invalid_argument("nav scheduler: the node budget must be at least 1");
    if (concurrentSearches < 1) throw std::invalid_argument("nav scheduler: it needs at least one search slot");
    slots_.reserve(static_cast<size_t>(concurrentSearches));
    for (int i = 0; i < concurrentSearches; ++i) slots_.emplace_back(grid);
}

void NavScheduler::setNodeBudget(int nodesPerFrame) {
    if (nodesPerFrame < 1) throw std::invalid_argument("nav scheduler: the node budget must be at least 1");
    budget_ = nodesPerFrame;
}

std::shared_ptr<NavRequest> NavScheduler::submit(Vec3 start, Vec3 goal) {
    // Checked here so that a bad point fails at its caller and not later, when begin() would throw
    // inside update().
    if (!finite(start) || !finite(goal)) throw std::invalid_argument("nav scheduler: start and goal must be finite");
    auto request = std::make_shared<NavRequest>();
    request->start_ = start;
    request->goal_ = goal;
    queue_.push_back(request);
    return request;
}

// Abandoned requests still count until update() or fill() comes across them.
int NavScheduler::pendingCount() const {
    int n = static_cast<int>(queue_.size());
    for (const Slot& s : slots_)
        if (s.request) ++n;
    return n;
}

// Gives a free slot the oldest request somebody still waits for.
bool NavScheduler::fill(Slot& slot) {
    while (!queue_.empty()) {
        std::shared_ptr<NavRequest> next = std::move(queue_.front());
        queue_.pop_front();
        if (next.use_count() == 1) continue;  // its owner gave up on it
        slot.search.begin(next->start_, next->goal_);
        slot.request = std::move(next);
        return true;
    }
    return false;
}

void NavScheduler::update() {
    int left = budget_;
    for (Slot& s : slots_) {
        if (s.request && s.request.use_count() == 1) s.request.reset();
        if (!s.request) fill(s);
    }
    const size_t n = slots_.size();
    while (left > 0) {
        int running = 0;
        for (const Slot& s : slots_)
            if (s.request) ++running;
        if (running == 0) break;
        // With 50 units left and four searches running, an even share of 12 rises to 32: the first
        // gets 32, the second the last 18, the others wait.
        const int slice = std::max(kMinSlice, left / running);
        for (size_t k = 0; k < n && left > 0; ++k) {
            Slot& s = slots_[(firstSlot_ + k) % n];
            if (!s.request) continue;
            const int before = s.search.work();
            const bool done = s.search.step(std::min(slice, left));
            // Charge what was really used. Resolving the ends and pulling the path straight can
            // overshoot the slice, so left may drop below 0.
            left -= s.search.work() - before;
            if (done) {
                s.request->path_ = s.search.takePath();
                s.request->done_ = true;
                s.request.reset();
                ++completed_;
                // The newcomer gets its first slice in the next round, if budget remains.
                fill(s);
            }
        }
    }
    // Next frame another search gets the first slice.
    firstSlot_ = (firstSlot_ + 1) % n;
    lastFrameWork_ = budget_ - left;
}

}  // namespace engine
