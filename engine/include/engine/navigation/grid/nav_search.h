// Path search on a NavGrid: A* over 8-connected cells, then string pulling down to
// the few corners an agent actually has to turn at.
//
// A path starts at the start point (or, when that stands in a blocked cell, at the
// nearest walkable point) and ends at the goal. When the goal is blocked, outside the
// grid or in a region the start cannot reach, the path ends instead at the closest
// point of the reachable cell closest to the goal and is marked Partial. Every corner
// carries the start's height. A path is only Failed when the grid has no walkable cell.
//
// Step costs are integers (orthogonal 1000, diagonal 1414) and the open list is our
// own heap, so a search expands the same cells and returns the same corners on every
// platform.
//
// A search can run a slice at a time: step(budget) does at most about `budget` units
// of work (one unit per expanded cell; the goal lookup and the smoothing are charged
// as well, eight looked-at cells per unit) and reports whether the path is ready.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/navigation/grid/nav_grid.h"

namespace engine {

enum class NavPathStatus { Complete, Partial, Failed };

struct NavPath {
    NavPathStatus status = NavPathStatus::Failed;
    // At least two corners (start and end, possibly equal) unless Failed.
    std::vector<Vec3> corners;

    float length() const;
};

class NavSearch {
public:
    // The grid must outlive the search.
    explicit NavSearch(const NavGrid& grid);

    // Forgets any search in progress and sets up a new one. Throws
    // std::invalid_argument for non-finite points.
    void begin(Vec3 start, Vec3 goal);
    // Advances by about `budget` units of work (0 does nothing); true once the path
    // is ready. Throws std::invalid_argument for a negative budget, std::logic_error
    // without begin().
    bool step(int budget);
    bool finished() const { return phase_ == Phase::Done; }
    bool started() const { return phase_ != Phase::Idle; }
    // Work units spent on the current search so far.
    int work() const { return work_; }

    const NavPath& path() const { return path_; }
    // Moves the finished path out; the search is idle again afterwards.
    NavPath takePath();

private:
    enum class Phase { Idle, Resolve, Search, Done };

    void resolveEnds();
    bool expand(int budget);
    void buildPath();
    void push(int cell, uint32_t g, int x, int z, unsigned step);
    int popCell();
    void clearOpen();

    const NavGrid* grid_;
    Phase phase_ = Phase::Idle;
    Vec3 start_, goal_, from_, to_;
    int startCell_ = -1, targetCell_ = -1, targetX_ = 0, targetZ_ = 0;
    bool partial_ = false;
    int work_ = 0;
    // Per-cell scratch: the best cost so far, and a tag holding the search it belongs
    // to (so a new search costs nothing per cell) and the step that led there. Kept
    // together, 8 bytes a cell, so that a search touches one cache line per cell.
    struct Node {
        uint32_t g;
        uint32_t tag;  // stamp << 3 | step; stamp 2n: seen in search n, 2n + 1: done
    };
    std::vector<Node> nodes_;
    uint32_t generation_ = 0;
    // The open list as buckets by f. With this heuristic f never drops, and no open
    // cell's f is more than two diagonal steps above the cheapest, so a ring of
    // buckets indexed by f holds them all; a bitmap finds the next filled bucket.
    static constexpr int kBuckets = 4096;
    std::vector<std::vector<int32_t>> buckets_;
    uint64_t filled_[kBuckets / 64] = {};
    uint64_t lowestF_ = 0;
    size_t openCount_ = 0;
    NavPath path_;
};

// Runs a whole search at once (tools, tests, one-off queries).
NavPath findPath(const NavGrid& grid, Vec3 start, Vec3 goal);

}  // namespace engine
