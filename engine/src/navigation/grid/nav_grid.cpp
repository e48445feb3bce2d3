/*
 * Bakes box obstacles into a flat grid of free and blocked cells and answers position and sight
 * queries on it. The constructor checks its input, marks blocked cells, numbers the connected
 * regions and then records the allowed steps out of each cell; every stage reads the result of the
 * one before, so their order is fixed. Afterwards a cell holds either the blocked mark or a region
 * number from 0 up. Queries turn world points into cells and then search outward in rings or walk
 * along a line. Height plays no part in any of these tests.
 */
#include "engine/navigation/grid/nav_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

// Both marks are negative, so they cannot clash with region numbers. The unlabelled mark means
// free but not yet reached, and labelRegions leaves none behind.
constexpr int32_t kBlocked = -1;
constexpr int32_t kUnlabelled = -3;

bool finite(float v) { return std::isfinite(v); }
bool finite(Vec3 v) { return finite(v.x) && finite(v.y) && finite(v.z); }

// sin and cos of an angle in degrees from basic arithmetic only, so that baked grids
// match bit for bit across C libraries, and right angles come out exact.
void sinCosDegrees(double degrees, double& s, double& c) {
    double r = std::fmod(degrees, 360.0);
    if (r < 0) r += 360.0;
    // The nearest multiple of 90 degrees: 100 becomes quadrant 1 with 10 left over, and 350
    // becomes quadrant 4 with -10, which the mask below folds back to 0.
    int quadrant = static_cast<int>(std::floor(r / 90.0 + 0.5));
    double t = (r - quadrant * 90.0) * (3.14159265358979323846 / 180.0);  // |t| <= pi/4
    double t2 = t * t;
    // Taylor series to t^15 / t^14: below 1e-16 on [-pi/4, pi/4].
    double q = 1.0 / 1307674368000.0;
    q = 1.0 / 6227020800.0 - t2 * q;
    q = 1.0 / 39916800.0 - t2 * q;
    q = 1.0 / 362880.0 - t2 * q;
    q = 1.0 / 5040.0 - t2 * q;
    q = 1.0 / 120.0 - t2 * q;
    q = 1.0 / 6.0 - t2 * q;
    double sinT = t - t * t2 * q;
    double p = 1.0 / 87178291200.0;
    p = 1.0 / 479001600.0 - t2 * p;
    p = 1.0 / 3628800.0 - t2 * p;
    p = 1.0 / 40320.0 - t2 * p;
    p = 1.0 / 720.0 - t2 * p;
    p = 1.0 / 24.0 - t2 * p;
    p = 0.5 - t2 * p;
    double cosT = 1.0 - t2 * p;
    switch (quadrant & 3) {
        case 0: s = sinT; c = cosT; break;
        // Here sin(90 + t) = cos t and cos(90 + t) = -sin t. At exactly 90 degrees t is 0, so the
        // sine is exactly 1 and the cosine zero.
        case 1: s = cosT; c = -sinT; break;
        case 2: s = -sinT; c = -cosT; break;
        default: s = -cosT; c = sinT; break;
    }
}

// The point is relative to the box centre. A point inside the box has distance 0.
double pointToBoxDistance(double px, double pz, double s, double c, double hx, double hz) {
    // Into the box frame (undo the yaw), then clamp.
    double lx = px * c - pz * s;
    double lz = px * s + pz * c;
    double dx = std::max(std::abs(lx) - hx, 0.0);
    double dz = std::max(std::abs(lz) - hz, 0.0);
    return std::sqrt(dx * dx + dz * dz);
}

double pointToRectDistance(double px, double pz, double x0, double z0, double x1, double z1) {
    double dx = std::max({x0 - px, 0.0, px - x1});
    double dz = std::max({z0 - pz, 0.0, pz - z1});
    return std::sqrt(dx * dx + dz * dz);
}

// Open interval (a0, a1) against closed [b0, b1], with a tolerance that keeps boxes
// lying exactly on cell edges off their neighbours.
bool intervalsOverlap(double a0, double a1, double b0, double b1, double eps) {
    // A box ending at 2 leaves the cell from 2 to 3 free, since 2 < 2 - eps is false.
    return a0 < b1 - eps && b0 < a1 - eps;
}

}  // namespace

NavGrid::NavGrid(const NavGridSettings& settings, std::span<const NavObstacle> obstacles) {
    const NavRect& b = settings.bounds;
    if (!finite(b.minX) || !finite(b.minZ) || !finite(b.maxX) || !finite(b.maxZ) || !(b.maxX > b.minX) ||
        !(b.maxZ > b.minZ))
        throw std::invalid_argument("nav grid: bounds must be finite with max above min");
    if (!finite(settings.cellSize) || !(settings.cellSize > 0))
        throw std::invalid_argument("nav grid: cell size must be a positive number");
    if (!finite(settings.agentRadius) || settings.agentRadius < 0)
        throw std::invalid_argument("nav grid: agent radius must be a number of 0 or more");

    // A small tolerance keeps 10 / 0.25 at 40 cells despite rounding.
    double w = std::ceil((static_cast<double>(b.maxX) - b.minX) / settings.cellSize - 1e-4);
    // Rounds up, so the last cells can reach past the bounds: a span of 10 with cells of 3 gives 4
    // cells, covering 12.
    double d = std::ceil((static_cast<double>(b.maxZ) - b.minZ) / settings.cellSize - 1e-4);
    // A span tinier than the tolerance would round to 0 cells; one is the least.
    w = std::max(w, 1.0);
    d = std::max(d, 1.0);
    // Tested on doubles before the casts below, so a huge grid is refused before its size could
    // overflow an int.
    if (w * d > kMaxCells)
        throw std::invalid_argument("nav grid: " + std::to_string(static_cast<long long>(w)) + " x " +
                                    std::to_string(static_cast<long long>(d)) + " cells is over the limit of " +
                                    std::to_string(kMaxCells) + "; use larger cells");
    for (size_t i = 0; i < obstacles.size(); ++i) {
        const NavObstacle& o = obstacles[i];
        if (!finite(o.center) || !finite(o.halfExtents) || !finite(o.yawDegrees) || o.halfExtents.x < 0 ||
            o.halfExtents.z < 0)
            throw std::invalid_argument("nav grid: obstacle " + std::to_string(i) +
                                        " needs finite values and half extents of 0 or more");
    }

    width_ = static_cast<int>(w);
    depth_ = static_cast<int>(d);
    cellSize_ = settings.cellSize;
    agentRadius_ = settings.agentRadius;
    minX_ = b.minX;
    minZ_ = b.minZ;
    region_.assign(static_cast<size_t>(width_) * depth_, kUnlabelled);
    for (const NavObstacle& o : obstacles) bake(o);
    labelRegions();
    findSteps();
}

// Blocks each cell whose square overlaps the box or comes nearer to it than the agent radius. An
// agent's centre may therefore stand anywhere in a free cell, up to the tolerance, without the
// agent touching the box.
void NavGrid::bake(const NavObstacle& box) {
    double s, c;
    sinCosDegrees(box.yawDegrees, s, c);
    const double hx = box.halfExtents.x, hz = box.halfExtents.z;
    const double cx = box.center.x, cz = box.center.z;
    const double r = agentRadius_, cs = cellSize_, half = cs * 0.5;
    const double eps = cs * 1e-5;
    // World-axis half extents of the turned box.
    const double ex = std::abs(c) * hx + std::abs(s) * hz;
    // A square box with half extents of 1, turned by 45 degrees, reaches about 1.414 along both
    // axes.
    const double ez = std::abs(s) * hx + std::abs(c) * hz;

    // Clamped before the cast, because a far-off box could exceed the range of int.
    auto clampIndex = [](double v, int n) { return static_cast<int>(std::clamp(v, -1.0, static_cast<double>(n))); };
    // One spare cell on each side guards against rounding; the exact tests below decide. A box far
    // to the left gets x1 = -1 against x0 = 0, so the loops do not run.
    int x0 = std::max(clampIndex(std::floor((cx - ex - r - minX_) / cs) - 1, width_), 0);
    int x1 = std::min(clampIndex(std::floor((cx + ex + r - minX_) / cs) + 1, width_), width_ - 1);
    int z0 = std::max(clampIndex(std::floor((cz - ez - r - minZ_) / cs) - 1, depth_), 0);
    int z1 = std::min(clampIndex(std::floor((cz + ez + r - minZ_) / cs) + 1, depth_), depth_ - 1);

    // Box corners relative to its centre, for the corner-to-cell distances.
    const double cornerX[4] = {c * hx + s * hz, c * hx - s * hz, -c * hx + s * hz, -c * hx - s * hz};
    const double cornerZ[4] = {-s * hx + c * hz, -s * hx - c * hz, s * hx + c * hz, s * hx - c * hz};
    // Half the width of a cell square as seen along either box axis: 0.5 for a cell of 1 at no
    // turn, about 0.707 at 45 degrees.
    const double spread = half * (std::abs(c) + std::abs(s));

    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            int32_t& cell = region_[static_cast<size_t>(z) * width_ + x];
            if (cell == kBlocked) continue;
            // The cell square relative to the box centre.
            double ax0 = minX_ + static_cast<double>(x) * cs - cx, ax1 = ax0 + cs;
            double az0 = minZ_ + static_cast<double>(z) * cs - cz, az1 = az0 + cs;
            double pcx = ax0 + half, pcz = az0 + half;
            double pu = pcx * c - pcz * s;
            double pv = pcx * s + pcz * c;
            // Two rectangles are apart exactly when one of their four side directions separates
            // them, so overlap needs all four: the world axes first, then the cell's centre and
            // spread along the box axes.
            bool overlap = intervalsOverlap(ax0, ax1, -ex, ex, eps) && intervalsOverlap(az0, az1, -ez, ez, eps) &&
                           intervalsOverlap(pu - spread, pu + spread, -hx, hx, eps) &&
                           intervalsOverlap(pv - spread, pv + spread, -hz, hz, eps);
            bool near = false;
            if (!overlap && r > 0) {
                // Disjoint convex shapes are closest at a corner of one of them.
                double dist = std::numeric_limits<double>::infinity();
                const double sx[2] = {ax0, ax1}, sz[2] = {az0, az1};
                for (double px : sx)
                    for (double pz : sz) dist = std::min(dist, pointToBoxDistance(px, pz, s, c, hx, hz));
                // The loop above measured cell corners against the box; this one measures box
                // corners against the cell. Either kind can be the closest.
                for (int k = 0; k < 4; ++k)
                    dist = std::min(dist, pointToRectDistance(cornerX[k], cornerZ[k], ax0, az0, ax1, az1));
                // A cell lying exactly one radius away stays free.
                near = dist < r - eps;
            }
            if (overlap || near) cell = kBlocked;
        }
    }
}

// Flood fill over the four straight neighbours. Diagonals can be left out because findSteps allows
// a diagonal only when both straight cells beside it are free, so such a step never links two
// regions.
void NavGrid::labelRegions() {
    std::vector<int> stack;
    int32_t next = 0;
    for (size_t start = 0; start < region_.size(); ++start) {
        if (region_[start] != kUnlabelled) continue;
        region_[start] = next;
        stack.assign(1, static_cast<int>(start));
        while (!stack.empty()) {
            int i = stack.back();
            stack.pop_back();
            NavCell c = cellOf(i);
            const NavCell around[4] = {{c.x + 1, c.z}, {c.x - 1, c.z}, {c.x, c.z + 1}, {c.x, c.z - 1}};
            for (NavCell n : around) {
                if (!contains(n)) continue;
                int32_t& v = region_[index(n)];
                if (v != kUnlabelled) continue;
                // Labelled when pushed, not when popped, so no cell enters the stack twice.
                v = next;
                stack.push_back(index(n));
            }
        }
        ++next;
    }
}

void NavGrid::findSteps() {
    steps_.assign(region_.size(), 0);
    for (int z = 0; z < depth_; ++z)
        for (int x = 0; x < width_; ++x) {
            if (!walkable(NavCell{x, z})) continue;
            uint8_t bits = 0;
            for (int k = 0; k < 8; ++k) {
                const Step s = kSteps[k];
                bool ok = walkable(NavCell{x + s.dx, z + s.dz});
                // A diagonal needs both cells it squeezes between, or the agent would cut across a
                // blocked corner.
                if (s.dx != 0 && s.dz != 0)
                    ok = ok && walkable(NavCell{x + s.dx, z}) && walkable(NavCell{x, z + s.dz});
                // Bit k stands for kSteps[k], so the order of that table and these bits belong
                // together.
                if (ok) bits = static_cast<uint8_t>(bits | (1u << k));
            }
            steps_[static_cast<size_t>(index(NavCell{x, z}))] = bits;
        }
}

NavCell NavGrid::cellAt(Vec3 p) const {
    // Clamped before the cast: far-away or NaN points land just outside the grid.
    auto axis = [](float v, float min, float cs, int n) {
        double t = std::floor((static_cast<double>(v) - min) / cs);
        // Written as a negation so that NaN, which fails every comparison, lands here too.
        if (!(t >= 0)) return -1;
        // A point exactly on the far edge counts as outside: with 40 cells of 0.25 from 0, x = 10
        // gives 40.
        return t >= n ? n : static_cast<int>(t);
    };
    return {axis(p.x, minX_, cellSize_, width_), axis(p.z, minZ_, cellSize_, depth_)};
}

Vec3 NavGrid::cellCenter(NavCell c, float y) const {
    return {static_cast<float>(minX_ + (c.x + 0.5) * cellSize_), y,
            static_cast<float>(minZ_ + (c.z + 0.5) * cellSize_)};
}

Vec3 NavGrid::closestPointInCell(NavCell c, Vec3 p) const {
    // cellAt gives a shared edge to the higher cell, so the result is kept a thousandth of a cell
    // inside. For cell 3 of size 1, a point at x = 5 comes back as 3.999 rather than 4.
    const double cs = cellSize_, inset = cs * 1e-3;
    double x0 = minX_ + c.x * cs, z0 = minZ_ + c.z * cs;
    double x = std::clamp(static_cast<double>(p.x), x0 + inset, x0 + cs - inset);
    double z = std::clamp(static_cast<double>(p.z), z0 + inset, z0 + cs - inset);
    return {static_cast<float>(x), p.y, static_cast<float>(z)};
}

namespace {

// Rings of cells around `p`'s cell (clamped into the grid), nearest first, until no
// later ring can hold a closer match. Returns the index of the best cell or -1.
template <typename Match>
int ringSearch(const NavGrid& grid, Vec3 p, Match match, int* work) {
    NavCell c0 = grid.cellAt(p);
    c0.x = std::clamp(c0.x, 0, grid.width() - 1);
    c0.z = std::clamp(c0.z, 0, grid.depth() - 1);
    const double cs = grid.cellSize();
    const double px = p.x, pz = p.z;
    double best = std::numeric_limits<double>::infinity();
    int bestIndex = -1;
    int looked = 0;
    auto consider = [&](int x, int z) {
        if (x < 0 || z < 0 || x >= grid.width() || z >= grid.depth()) return;
        ++looked;
        NavCell c{x, z};
        if (!match(c)) return;
        double x0 = grid.minX() + x * cs, z0 = grid.minZ() + z * cs;
        double dx = std::max({x0 - px, 0.0, px - (x0 + cs)});
        double dz = std::max({z0 - pz, 0.0, pz - (z0 + cs)});
        double d2 = dx * dx + dz * dz;
        int i = grid.index(c);
        // Equal distances go to the lowest index, so the answer does not depend on the order of
        // the visits.
        if (d2 < best || (d2 == best && i < bestIndex)) {
            best = d2;
            bestIndex = i;
        }
    };
    // The centre is inside the grid, so this many rings reach every cell.
    const int maxRing = std::max(grid.width(), grid.depth());
    for (int k = 0; k <= maxRing; ++k) {
        // Every cell of ring k is at least (k - 1) cells from p.
        if (bestIndex >= 0 && k >= 1) {
            // The first match need not be the nearest. With a match 1.3 cells away, ring 2 could
            // still hold one at 1 and is searched, while ring 3 starts at 2 and ends the search.
            double floorDist = (k - 1) * cs;
            if (floorDist * floorDist > best) break;
        }
        if (k == 0) {
            consider(c0.x, c0.z);
            continue;
        }
        for (int x = c0.x - k; x <= c0.x + k; ++x) {
            consider(x, c0.z - k);
            consider(x, c0.z + k);
        }
        // Leaves out the corners, which the rows above have already covered.
        for (int z = c0.z - k + 1; z <= c0.z + k - 1; ++z) {
            consider(c0.x - k, z);
            consider(c0.x + k, z);
        }
    }
    // Adds to the caller's count rather than setting it, so several queries can share one total.
    if (work) *work += looked;
    return bestIndex;
}

}  // namespace

std::optional<Vec3> NavGrid::nearestWalkable(Vec3 p, int* work) const {
    // A point already on free ground comes back unchanged and adds nothing to work.
    if (walkable(cellAt(p))) return p;
    int i = ringSearch(*this, p, [this](NavCell c) { return region_[index(c)] >= 0; }, work);
    if (i < 0) return std::nullopt;
    return closestPointInCell(cellOf(i), p);
}

std::optional<NavCell> NavGrid::nearestCellInRegion(Vec3 p, int region, int* work) const {
    // A negative number would otherwise match the blocked mark and return a blocked cell.
    if (region < 0) return std::nullopt;
    int i = ringSearch(*this, p, [this, region](NavCell c) { return region_[index(c)] == region; }, work);
    if (i < 0) return std::nullopt;
    return cellOf(i);
}

bool NavGrid::lineOfSight(Vec3 a, Vec3 b, int* work) const {
    NavCell c = cellAt(a);
    const NavCell end = cellAt(b);
    // The two end cells are counted up front.
    int looked = 2;
    auto finish = [&](bool result) {
        if (work) *work += looked;
        return result;
    };
    if (!walkable(c) || !walkable(end)) return finish(false);

    // Walk the cells the segment crosses, in grid units (Amanatides & Woo).
    const double u0 = (static_cast<double>(a.x) - minX_) / cellSize_;
    const double v0 = (static_cast<double>(a.z) - minZ_) / cellSize_;
    const double du = (static_cast<double>(b.x) - minX_) / cellSize_ - u0;
    const double dv = (static_cast<double>(b.z) - minZ_) / cellSize_ - v0;
    const int sx = du > 0 ? 1 : (du < 0 ? -1 : 0);
    const int sz = dv > 0 ? 1 : (dv < 0 ? -1 : 0);
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double stepX = sx != 0 ? 1.0 / std::abs(du) : kInf;
    const double stepZ = sz != 0 ? 1.0 / std::abs(dv) : kInf;
    // Crossings are measured as fractions of the segment. From u0 = 1.5 with du = 4, the first
    // column edge comes at (2 - 1.5) / 4 = 0.125 and the next ones follow every 0.25. An axis
    // without movement gets infinity, so it is never chosen.
    double nextX = sx > 0 ? (c.x + 1 - u0) / du : (sx < 0 ? (u0 - c.x) / -du : kInf);
    double nextZ = sz > 0 ? (c.z + 1 - v0) / dv : (sz < 0 ? (v0 - c.z) / -dv : kInf);

    // The end cell is reached in exactly this many straight steps (a corner crossing
    // counts as two); anything longer means rounding led the walk astray.
    int stepsLeft = std::abs(end.x - c.x) + std::abs(end.z - c.z);
    constexpr double kTie = 1e-9;
    while (c != end) {
        if (stepsLeft <= 0) return finish(false);
        if (std::abs(nextX - nextZ) <= kTie) {
            looked += 2;
            // The line passes through a corner: both cells beside it must be free, the same rule
            // findSteps has for diagonals.
            if (!walkable(NavCell{c.x + sx, c.z}) || !walkable(NavCell{c.x, c.z + sz})) return finish(false);
            c.x += sx;
            c.z += sz;
            nextX += stepX;
            nextZ += stepZ;
            stepsLeft -= 2;
        } else if (nextX < nextZ) {
            c.x += sx;
            nextX += stepX;
            --stepsLeft;
        } else {
            c.z += sz;
            nextZ += stepZ;
            --stepsLeft;
        }
        ++looked;
        if (!walkable(c)) return finish(false);
    }
    return finish(true);
}

}  // namespace engine
