// The walkable ground of a level: an occupancy grid over the x/z plane, baked once
// from the static obstacles of the house (walls, furniture) grown by the agent radius.
//
// A cell is walkable only when every point of its square lies at least the agent
// radius away from every obstacle, so an agent's centre may stand anywhere in a
// walkable cell and a segment that crosses walkable cells only is clear. Obstacles
// block at every height: the grid is flat, the vertical extent of a box is ignored.
//
// The grid covers [minX, minX + width*cellSize) x [minZ, minZ + depth*cellSize);
// width and depth are the bounds divided by the cell size, rounded up. Everything
// outside is blocked. A point belongs to the cell floor((p - min) / cellSize), so a
// point on a cell edge belongs to the cell on its +x / +z side.
//
// Rotated boxes use a yaw in degrees about +Y, the same turn as Quat::euler({0, yaw, 0}).
// Right angles are exact, so a box turned by 90 or 180 degrees blocks the same cells as
// its axis-aligned twin, on every platform.
//
// Baking also labels connected regions (4-connected: a diagonal step needs both
// side cells free, so it never links regions that straight steps do not), which lets
// a search tell an unreachable goal at once instead of flooding the whole house.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/math.h"

namespace engine {

struct NavRect {
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    friend constexpr bool operator==(const NavRect&, const NavRect&) = default;
};

// A box standing on the ground. Only x/z of centre and half extents count.
struct NavObstacle {
    Vec3 center;
    Vec3 halfExtents;
    float yawDegrees = 0;
    friend constexpr bool operator==(const NavObstacle&, const NavObstacle&) = default;
};

struct NavGridSettings {
    NavRect bounds;
    float cellSize = 0.25f;
    float agentRadius = 0.25f;
    friend constexpr bool operator==(const NavGridSettings&, const NavGridSettings&) = default;
};

struct NavCell {
    int x = 0, z = 0;
    friend constexpr bool operator==(NavCell, NavCell) = default;
};

class NavGrid {
public:
    // Largest grid we bake (1448 x 1448 cells, say); every search keeps a few bytes
    // per cell, and path costs then fit 32 bits.
    static constexpr int kMaxCells = 1 << 21;

    // Throws std::invalid_argument for empty or non-finite bounds, a cell size that is
    // not positive, a negative radius, a grid over kMaxCells, or an obstacle with
    // non-finite values or negative half extents (the message names the obstacle).
    NavGrid(const NavGridSettings& settings, std::span<const NavObstacle> obstacles);

    int width() const { return width_; }
    int depth() const { return depth_; }
    int cellCount() const { return width_ * depth_; }
    float cellSize() const { return cellSize_; }
    float agentRadius() const { return agentRadius_; }
    float minX() const { return minX_; }
    float minZ() const { return minZ_; }

    NavCell cellAt(Vec3 p) const;
    bool contains(NavCell c) const { return c.x >= 0 && c.z >= 0 && c.x < width_ && c.z < depth_; }
    bool walkable(NavCell c) const { return contains(c) && region_[index(c)] >= 0; }
    bool walkable(Vec3 p) const { return walkable(cellAt(p)); }
    // Connected region of a walkable cell; -1 for blocked or outside cells.
    int region(NavCell c) const { return contains(c) ? region_[index(c)] : -1; }
    int index(NavCell c) const { return c.z * width_ + c.x; }
    NavCell cellOf(int index) const { return {index % width_, index / width_}; }
    Vec3 cellCenter(NavCell c, float y = 0) const;

    // p itself when it stands in a walkable cell, else the closest point (kept a hair
    // inside the cell) of the closest walkable cell; y is kept. Empty when no cell of
    // the grid is walkable. Adds the cells looked at to *work.
    std::optional<Vec3> nearestWalkable(Vec3 p, int* work = nullptr) const;

    // True when the straight x/z segment crosses walkable cells only. Where it passes
    // exactly through a cell corner both side cells must be walkable too: no cutting
    // corners, no squeezing between two diagonal blocks.
    bool lineOfSight(Vec3 a, Vec3 b) const { return lineOfSight(a, b, nullptr); }
    // Same, adding the number of cells looked at to *work (search cost accounting).
    bool lineOfSight(Vec3 a, Vec3 b, int* work) const;

    // Closest walkable cell of `region` to p (distance from p to the cell square),
    // lowest index on ties; adds the cells looked at to *work. Empty when the region
    // has no cell.
    std::optional<NavCell> nearestCellInRegion(Vec3 p, int region, int* work = nullptr) const;

    // Point of cell c closest to p, kept a hair inside the square.
    Vec3 closestPointInCell(NavCell c, Vec3 p) const;

    // The steps allowed out of a cell, one bit per entry of kSteps: the target cell
    // is walkable and, for a diagonal, so are both side cells.
    struct Step {
        int dx, dz;
    };
    static constexpr Step kSteps[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    uint8_t steps(int index) const { return steps_[static_cast<size_t>(index)]; }

private:
    void bake(const NavObstacle& box);
    void labelRegions();
    void findSteps();

    int width_ = 0, depth_ = 0;
    float cellSize_ = 0.25f, agentRadius_ = 0;
    float minX_ = 0, minZ_ = 0;
    // -1 for blocked cells, the region id (>= 0) for walkable ones.
    std::vector<int32_t> region_;
    std::vector<uint8_t> steps_;
};

}  // namespace engine
