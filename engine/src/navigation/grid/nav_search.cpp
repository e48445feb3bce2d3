#include "engine/navigation/grid/nav_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <utility>

namespace engine {
namespace {

constexpr uint32_t kStraight = 1000;
constexpr uint32_t kDiagonal = 1414;
// Lookups and line tests touch cells far more cheaply than an expansion does.
constexpr int kCellsPerUnit = 8;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

float NavPath::length() const {
    float total = 0;
    for (size_t i = 1; i < corners.size(); ++i) total += distance(corners[i - 1], corners[i]);
    return total;
}

NavSearch::NavSearch(const NavGrid& grid) : grid_(&grid) {}

void NavSearch::begin(Vec3 start, Vec3 goal) {
    if (!finite(start) || !finite(goal)) throw std::invalid_argument("nav search: start and goal must be finite");
    const size_t cells = static_cast<size_t>(grid_->cellCount());
    if (nodes_.size() != cells) {
        nodes_.assign(cells, Node{0, 0});
        generation_ = 0;
    }
    // Stamps must fit 29 bits: start from a clean slate long before they would not.
    if (generation_ >= (1u << 27)) {
        std::fill(nodes_.begin(), nodes_.end(), Node{0, 0});
        generation_ = 0;
    }
    ++generation_;
    if (buckets_.empty()) buckets_.resize(kBuckets);
    clearOpen();
    path_ = NavPath{};
    start_ = start;
    goal_ = goal;
    partial_ = false;
    work_ = 0;
    startCell_ = targetCell_ = -1;
    phase_ = Phase::Resolve;
}

bool NavSearch::step(int budget) {
    if (budget < 0) throw std::invalid_argument("nav search: budget must be 0 or more");
    if (phase_ == Phase::Idle) throw std::logic_error("nav search: step() before begin()");
    if (phase_ == Phase::Done) return true;
    if (budget == 0) return false;
    const int before = work_;
    if (phase_ == Phase::Resolve) {
        resolveEnds();
        if (phase_ == Phase::Done) return true;
    }
    int left = budget - (work_ - before);
    if (left <= 0) return false;
    return expand(left);
}

NavPath NavSearch::takePath() {
    NavPath out = std::move(path_);
    path_ = NavPath{};
    phase_ = Phase::Idle;
    return out;
}

void NavSearch::resolveEnds() {
    const NavGrid& grid = *grid_;
    int looked = 0;
    std::optional<Vec3> from = grid.nearestWalkable(start_, &looked);
    if (!from) {
        work_ += 1 + looked / kCellsPerUnit;
        path_.status = NavPathStatus::Failed;
        phase_ = Phase::Done;
        return;
    }
    from_ = *from;
    NavCell startCell = grid.cellAt(from_);
    int region = grid.region(startCell);
    NavCell goalCell = grid.cellAt(goal_);
    if (grid.walkable(goalCell) && grid.region(goalCell) == region) {
        to_ = {goal_.x, start_.y, goal_.z};
    } else {
        // Blocked, outside, or cut off: aim for the reachable cell nearest the goal.
        // The start's own cell is in the region, so there always is one.
        goalCell = grid.nearestCellInRegion(goal_, region, &looked).value_or(startCell);
        to_ = grid.closestPointInCell(goalCell, {goal_.x, start_.y, goal_.z});
        partial_ = true;
    }
    startCell_ = grid.index(startCell);
    targetCell_ = grid.index(goalCell);
    targetX_ = goalCell.x;
    targetZ_ = goalCell.z;
    work_ += 1 + looked / kCellsPerUnit;
    push(startCell_, 0, startCell.x, startCell.z, 0);
    phase_ = Phase::Search;
}

void NavSearch::push(int cell, uint32_t g, int x, int z, unsigned step) {
    static_assert(2 * kDiagonal < kBuckets, "open cells must fit the ring of f buckets");
    uint32_t dx = static_cast<uint32_t>(std::abs(x - targetX_)), dz = static_cast<uint32_t>(std::abs(z - targetZ_));
    uint32_t lo = std::min(dx, dz), hi = std::max(dx, dz);
    // Octile distance: exact on open ground for these step costs, never too much, and
    // consistent, so f never drops along a step.
    uint64_t f = g + static_cast<uint64_t>(kStraight) * (hi - lo) + static_cast<uint64_t>(kDiagonal) * lo;
    nodes_[static_cast<size_t>(cell)] = Node{g, (generation_ * 2) << 3 | step};
    if (openCount_ == 0) lowestF_ = f;
    const size_t b = static_cast<size_t>(f % kBuckets);
    buckets_[b].push_back(cell);
    filled_[b / 64] |= uint64_t{1} << (b % 64);
    ++openCount_;
}

// The cheapest open cell; among equally cheap ones the last pushed, which on open
// ground is the one farthest along.
int NavSearch::popCell() {
    constexpr size_t kWords = kBuckets / 64;
    size_t b = static_cast<size_t>(lowestF_ % kBuckets);
    size_t word = b / 64;
    uint64_t bits = filled_[word] & (~uint64_t{0} << (b % 64));
    while (bits == 0) {
        word = (word + 1) % kWords;
        bits = filled_[word];
    }
    const size_t found = word * 64 + static_cast<size_t>(std::countr_zero(bits));
    lowestF_ += (found + kBuckets - b) % kBuckets;
    std::vector<int32_t>& bucket = buckets_[found];
    const int cell = bucket.back();
    bucket.pop_back();
    if (bucket.empty()) filled_[found / 64] &= ~(uint64_t{1} << (found % 64));
    --openCount_;
    return cell;
}

void NavSearch::clearOpen() {
    for (size_t w = 0; w < kBuckets / 64; ++w) {
        for (uint64_t bits = filled_[w]; bits != 0; bits &= bits - 1)
            buckets_[w * 64 + static_cast<size_t>(std::countr_zero(bits))].clear();
        filled_[w] = 0;
    }
    openCount_ = 0;
}

bool NavSearch::expand(int budget) {
    const NavGrid& grid = *grid_;
    const uint32_t seen = generation_ * 2, closed = seen + 1;
    const int width = grid.width();
    int offset[8];
    for (int k = 0; k < 8; ++k) offset[k] = NavGrid::kSteps[k].dx + NavGrid::kSteps[k].dz * width;
    while (budget > 0 && openCount_ > 0) {
        const int cell = popCell();
        Node& node = nodes_[static_cast<size_t>(cell)];
        if ((node.tag >> 3) == closed) continue;  // a costlier copy of a cell already done
        node.tag = closed << 3 | (node.tag & 7u);
        ++work_;
        --budget;
        if (cell == targetCell_) {
            buildPath();
            return true;
        }
        const uint32_t g = node.g;
        const int x = cell % width, z = cell / width;
        // Only allowed steps: walkable cells, diagonals with both sides free.
        for (unsigned bits = grid.steps(cell); bits != 0; bits &= bits - 1) {
            const int k = std::countr_zero(bits);
            const int next = cell + offset[k];
            const Node& n = nodes_[static_cast<size_t>(next)];
            const uint32_t stamp = n.tag >> 3;
            if (stamp == closed) continue;
            const uint32_t ng = g + (k < 4 ? kStraight : kDiagonal);
            if (stamp == seen && ng >= n.g) continue;
            push(next, ng, x + NavGrid::kSteps[k].dx, z + NavGrid::kSteps[k].dz, static_cast<unsigned>(k));
        }
    }
    if (openCount_ == 0) {
        // Cannot happen (the target shares the start's region); stay put rather
        // than report a route that does not exist.
        path_.status = NavPathStatus::Partial;
        path_.corners = {from_, from_};
        phase_ = Phase::Done;
        return true;
    }
    return false;
}

void NavSearch::buildPath() {
    const NavGrid& grid = *grid_;
    std::vector<int> cells{targetCell_};
    for (int c = targetCell_; c != startCell_;) {
        const NavGrid::Step s = NavGrid::kSteps[nodes_[static_cast<size_t>(c)].tag & 7u];
        c -= s.dx + s.dz * grid.width();
        cells.push_back(c);
    }
    std::reverse(cells.begin(), cells.end());

    // Only cells where the step direction changes can become corners: between two
    // of them the cells run straight, and a straight run is always clear.
    std::vector<Vec3> candidates{from_};
    for (size_t i = 1; i + 1 < cells.size(); ++i) {
        NavCell a = grid.cellOf(cells[i - 1]), b = grid.cellOf(cells[i]), c = grid.cellOf(cells[i + 1]);
        if (b.x - a.x != c.x - b.x || b.z - a.z != c.z - b.z) candidates.push_back(grid.cellCenter(b, start_.y));
    }
    candidates.push_back(to_);

    // String pulling: from each corner, go straight to the farthest candidate in sight.
    int looked = 0;
    std::vector<Vec3> corners{candidates[0]};
    size_t anchor = 0, reach = 1;
    while (reach + 1 < candidates.size()) {
        if (grid.lineOfSight(candidates[anchor], candidates[reach + 1], &looked)) {
            ++reach;
        } else {
            corners.push_back(candidates[reach]);
            anchor = reach;
            reach = anchor + 1;
        }
    }
    corners.push_back(candidates.back());
    work_ += looked / kCellsPerUnit;

    path_.status = partial_ ? NavPathStatus::Partial : NavPathStatus::Complete;
    path_.corners = std::move(corners);
    phase_ = Phase::Done;
}

NavPath findPath(const NavGrid& grid, Vec3 start, Vec3 goal) {
    NavSearch search(grid);
    search.begin(start, goal);
    while (!search.step(std::numeric_limits<int>::max())) {
    }
    return search.takePath();
}

}  // namespace engine
