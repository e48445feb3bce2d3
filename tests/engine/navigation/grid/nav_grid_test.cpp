#include "engine/navigation/grid/nav_grid.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/navigation/grid/nav_scheduler.h"
#include "engine/navigation/grid/nav_search.h"

namespace engine {
namespace {

// A 10 x 8 room; the wall splits it along x = 0, open above z = 2.
const NavObstacle kWall{{0, 0, -1}, {0.1f, 1, 3}, 0};
// A closed 2 x 2 box of walls around (3, -2).
const std::vector<NavObstacle> kSealedBox{{{3, 0, -1}, {1.1f, 1, 0.1f}, 0},
                                          {{3, 0, -3}, {1.1f, 1, 0.1f}, 0},
                                          {{2, 0, -2}, {0.1f, 1, 1.1f}, 0},
                                          {{4, 0, -2}, {0.1f, 1, 1.1f}, 0}};

NavGrid room(std::vector<NavObstacle> obstacles, float radius = 0.25f) {
    return NavGrid({{-5, -4, 5, 4}, 0.25f, radius}, obstacles);
}

// Every leg of the path crosses walkable cells only.
void expectClear(const NavGrid& grid, const NavPath& path) {
    ASSERT_GE(path.corners.size(), 2u);
    for (size_t i = 1; i < path.corners.size(); ++i)
        EXPECT_TRUE(grid.lineOfSight(path.corners[i - 1], path.corners[i])) << "leg " << i;
}

TEST(NavGrid, BlocksCellsWithinTheAgentRadius) {
    NavGrid grid = room({kWall});
    EXPECT_EQ(grid.width(), 40);
    EXPECT_EQ(grid.depth(), 32);
    // The wall spans |x| <= 0.1; grown by 0.25 only cells reaching |x| < 0.35 go.
    EXPECT_FALSE(grid.walkable(Vec3{0, 0, 0}));
    EXPECT_FALSE(grid.walkable(Vec3{0.4f, 0, 0}));
    EXPECT_FALSE(grid.walkable(Vec3{-0.4f, 0, 0}));
    EXPECT_TRUE(grid.walkable(Vec3{0.6f, 0, 0}));
    EXPECT_TRUE(grid.walkable(Vec3{-0.6f, 0, 0}));
    EXPECT_TRUE(grid.walkable(Vec3{0, 0, 3}));  // the gap
    EXPECT_FALSE(grid.walkable(Vec3{0, 0, 2.2f}));  // the wall's end, grown
    EXPECT_FALSE(grid.walkable(Vec3{6, 0, 0}));  // outside

    // Without a radius a box on cell edges blocks exactly the cells it covers.
    NavGrid flush = room({{{1.25f, 0, 0.25f}, {0.25f, 1, 0.25f}, 0}}, 0);
    EXPECT_FALSE(flush.walkable(Vec3{1.1f, 0, 0.1f}));
    EXPECT_FALSE(flush.walkable(Vec3{1.4f, 0, 0.4f}));
    EXPECT_TRUE(flush.walkable(Vec3{0.9f, 0, 0.1f}));
    EXPECT_TRUE(flush.walkable(Vec3{1.6f, 0, 0.1f}));
    EXPECT_TRUE(flush.walkable(Vec3{1.1f, 0, -0.1f}));
}

TEST(NavGrid, RotatedBoxes) {
    // A quarter or half turn blocks exactly the cells of the axis-aligned equivalent.
    NavGrid aligned = room({{{1, 0, 0.5f}, {0.6f, 1, 1.7f}, 0}});
    for (float yaw : {90.0f, -270.0f, 450.0f}) {
        NavGrid turned = room({{{1, 0, 0.5f}, {1.7f, 1, 0.6f}, yaw}});
        NavGrid flipped = room({{{1, 0, 0.5f}, {0.6f, 1, 1.7f}, yaw + 90}});
        for (int z = 0; z < aligned.depth(); ++z)
            for (int x = 0; x < aligned.width(); ++x) {
                ASSERT_EQ(aligned.walkable(NavCell{x, z}), turned.walkable(NavCell{x, z})) << yaw << " " << x << "," << z;
                ASSERT_EQ(aligned.walkable(NavCell{x, z}), flipped.walkable(NavCell{x, z})) << yaw << " " << x;
            }
    }

    // A long thin board turned the same way as Quat::euler turns the engine's objects.
    for (float yaw : {30.0f, 45.0f, -60.0f, 135.0f}) {
        NavGrid grid = room({{{0, 0, 0}, {3, 1, 0.05f}, yaw}}, 0.1f);
        Quat turn = Quat::euler({0, yaw, 0});
        for (float along : {-2.5f, -1.0f, 1.0f, 2.5f}) {
            EXPECT_FALSE(grid.walkable(turn.rotate({along, 0, 0}))) << yaw << " at " << along;
            // Across the board, well clear of it.
            EXPECT_TRUE(grid.walkable(turn.rotate({along, 0, 0.6f}))) << yaw << " at " << along;
        }
        // The unturned board's footprint is free away from the centre.
        EXPECT_TRUE(grid.walkable(Vec3{2.5f, 0, 0})) << yaw;
    }
}

TEST(NavGrid, RefusesBadSettings) {
    struct Case {
        const char* name;
        NavGridSettings settings;
        std::vector<NavObstacle> obstacles;
        const char* message;
    };
    const float nan = std::nanf("");
    const std::vector<Case> cases{
        {"empty bounds", {{0, 0, 0, 4}, 0.25f, 0.25f}, {}, "bounds"},
        {"inverted bounds", {{5, 0, -5, 4}, 0.25f, 0.25f}, {}, "bounds"},
        {"nan bounds", {{nan, 0, 5, 4}, 0.25f, 0.25f}, {}, "bounds"},
        {"zero cell", {{0, 0, 5, 4}, 0, 0.25f}, {}, "cell size"},
        {"negative radius", {{0, 0, 5, 4}, 0.25f, -1}, {}, "radius"},
        {"too many cells", {{0, 0, 10000, 10000}, 0.25f, 0.25f}, {}, "limit"},
        {"bad obstacle", {{0, 0, 5, 4}, 0.25f, 0.25f}, {kWall, {{1, 0, 1}, {-1, 1, 1}, 0}}, "obstacle 1"},
        {"nan obstacle", {{0, 0, 5, 4}, 0.25f, 0.25f}, {{{1, 0, 1}, {1, 1, 1}, nan}}, "obstacle 0"},
    };
    for (const Case& c : cases) {
        try {
            NavGrid grid(c.settings, c.obstacles);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(NavGrid, LineOfSight) {
    NavGrid grid = room({kWall});
    EXPECT_TRUE(grid.lineOfSight({-3, 0, -3}, {-1, 0, 3.5f}));
    EXPECT_TRUE(grid.lineOfSight({-3, 0, 3}, {3, 0, 3}));  // through the gap
    EXPECT_FALSE(grid.lineOfSight({-3, 0, 0}, {3, 0, 0}));
    EXPECT_FALSE(grid.lineOfSight({-3, 0, 0}, {3, 0, 3.5f}));  // clips the wall's end
    EXPECT_FALSE(grid.lineOfSight({-3, 0, 0}, {-7, 0, 0}));  // leaves the grid
    EXPECT_FALSE(grid.lineOfSight({0, 0, 0}, {0, 0, 0}));  // inside the wall

    // Two blocks touching at one corner: cells (21,17) and (22,16) with no radius.
    NavGrid corner = room({{{0.375f, 0, 0.375f}, {0.125f, 1, 0.125f}, 0}, {{0.625f, 0, 0.125f}, {0.125f, 1, 0.125f}, 0}}, 0);
    ASSERT_FALSE(corner.walkable(Vec3{0.375f, 0, 0.375f}));
    ASSERT_FALSE(corner.walkable(Vec3{0.625f, 0, 0.125f}));
    const Vec3 a{0.375f, 0, 0.125f}, b{0.625f, 0, 0.375f};  // the two free diagonal cells
    EXPECT_FALSE(corner.lineOfSight(a, b));
    EXPECT_FALSE(corner.lineOfSight(b, a));
    // The search does not squeeze through either: it walks around one block.
    NavPath path = findPath(corner, a, b);
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    EXPECT_GT(path.length(), 0.6f);
    expectClear(corner, path);

    // One block only still bars the cut across its corner.
    NavGrid one = room({{{0.375f, 0, 0.375f}, {0.125f, 1, 0.125f}, 0}}, 0);
    EXPECT_FALSE(one.lineOfSight(a, b));
    EXPECT_TRUE(one.lineOfSight(a, {0.875f, 0, 0.375f}));  // passes beside it
}

TEST(NavGrid, NearestWalkablePoint) {
    NavGrid grid = room({kWall});
    EXPECT_EQ(grid.nearestWalkable({-2, 1, 1}).value(), (Vec3{-2, 1, 1}));
    Vec3 out = grid.nearestWalkable({0.05f, 1, 0}).value();
    EXPECT_TRUE(grid.walkable(out));
    EXPECT_NEAR(out.x, 0.5f, 0.01f);  // the closer side
    EXPECT_NEAR(out.z, 0, 0.01f);
    EXPECT_EQ(out.y, 1);
    Vec3 far = grid.nearestWalkable({20, 0, 0}).value();
    EXPECT_TRUE(grid.walkable(far));
    EXPECT_NEAR(far.x, 5, 0.01f);

    NavGrid full = room({{{0, 0, 0}, {6, 1, 6}, 0}});
    EXPECT_FALSE(full.nearestWalkable({0, 0, 0}).has_value());
    EXPECT_EQ(findPath(full, {0, 0, 0}, {1, 0, 1}).status, NavPathStatus::Failed);
}

TEST(NavPath, GoesAroundTheWallWithFewCorners) {
    NavGrid grid = room({kWall});
    const Vec3 start{-3.1f, 0.4f, -1.3f}, goal{3.2f, 7, -0.7f};
    NavPath path = findPath(grid, start, goal);
    EXPECT_EQ(path.status, NavPathStatus::Complete);
    expectClear(grid, path);
    EXPECT_EQ(path.corners.front(), start);
    EXPECT_EQ(path.corners.back(), (Vec3{3.2f, 0.4f, -0.7f}));  // at the agent's height
    for (Vec3 c : path.corners) EXPECT_EQ(c.y, 0.4f);
    EXPECT_LE(path.corners.size(), 5u);
    // Round the wall's grown end (|x| < 0.35, z < 2.25): 9.5 taut, a little more on cells.
    EXPECT_GT(path.length(), 9.4f);
    EXPECT_LT(path.length(), 9.9f);

    // Open floor: straight there.
    NavPath open = findPath(grid, {-4, 0, -3}, {-1, 0, 3});
    EXPECT_EQ(open.corners.size(), 2u);
}

TEST(NavPath, UnreachableOrBlockedGoalGivesPartialPath) {
    std::vector<NavObstacle> obstacles = kSealedBox;
    obstacles.push_back(kWall);
    NavGrid grid = room(obstacles);
    const Vec3 start{-3, 0, -3};
    const int startRegion = grid.region(grid.cellAt(start));
    struct Case {
        const char* name;
        Vec3 goal;
        float expectedGap;  // from the goal to the nearest reachable ground
    };
    // Inside the sealed box (free ground, another region): the free cells round it
    // start 1.5 away. Inside the wall: the free cells beside it. Outside: the edge.
    for (const Case& c : {Case{"sealed", {3, 0, -2}, 1.5f}, Case{"in wall", {0.05f, 0, -3}, 0.45f},
                          Case{"outside", {-4, 0, -9}, 5.0f}}) {
        NavPath path = findPath(grid, start, c.goal);
        EXPECT_EQ(path.status, NavPathStatus::Partial) << c.name;
        expectClear(grid, path);
        Vec3 end = path.corners.back();
        EXPECT_EQ(grid.region(grid.cellAt(end)), startRegion) << c.name;
        float gap = std::hypot(end.x - c.goal.x, end.z - c.goal.z);
        EXPECT_NEAR(gap, c.expectedGap, 0.1f) << c.name;
    }

    // A start inside an obstacle's margin begins at the nearest free point.
    NavPath out = findPath(grid, {-0.2f, 0, -1}, {-3, 0, -1});
    EXPECT_EQ(out.status, NavPathStatus::Complete);
    EXPECT_TRUE(grid.walkable(out.corners.front()));
    EXPECT_NEAR(out.corners.front().x, -0.5f, 0.01f);
}

TEST(NavSearch, StepsBySmallBudgetsToTheSameResult) {
    NavGrid grid = room({kWall});
    const Vec3 start{-3, 0, -3}, goal{3, 0, -3};
    NavPath whole = findPath(grid, start, goal);

    NavSearch search(grid);
    EXPECT_THROW(search.step(1), std::logic_error);
    search.begin(start, goal);
    EXPECT_FALSE(search.step(0));
    EXPECT_EQ(search.work(), 0);
    EXPECT_THROW(search.step(-1), std::invalid_argument);
    int steps = 1;
    while (!search.step(10)) ++steps;
    EXPECT_GT(steps, 10);
    NavPath sliced = search.takePath();
    EXPECT_EQ(sliced.status, whole.status);
    EXPECT_EQ(sliced.corners, whole.corners);

    // The same object serves the next search from a clean slate.
    search.begin(goal, start);
    while (!search.step(7)) {
    }
    EXPECT_EQ(search.path().corners.back(), start);
    EXPECT_THROW(search.begin({std::nanf(""), 0, 0}, goal), std::invalid_argument);
}

TEST(NavScheduler, SharesTheBudgetAndDropsAbandonedRequests) {
    NavGrid grid = room({kWall});
    NavScheduler scheduler(grid, 100, 2);
    EXPECT_THROW(NavScheduler(grid, 0), std::invalid_argument);
    EXPECT_THROW(scheduler.submit({0, 0, 0}, {std::nanf(""), 0, 0}), std::invalid_argument);

    auto longWay = scheduler.submit({-4, 0, -3}, {4, 0, -3});
    auto shortWay = scheduler.submit({-2, 0, 0}, {-1.5f, 0, 0});
    auto dropped = scheduler.submit({-4, 0, 0}, {4, 0, 0});
    auto last = scheduler.submit({-4, 0, 1}, {-3, 0, 1});
    dropped.reset();
    EXPECT_EQ(scheduler.pendingCount(), 4);
    scheduler.update();
    EXPECT_LE(scheduler.lastFrameWork(), 110);
    // The short one, behind the long one, is not held up by it.
    EXPECT_TRUE(shortWay->done());
    EXPECT_FALSE(longWay->done());
    int frames = 1;
    while (!longWay->done() || !last->done()) {
        scheduler.update();
        ASSERT_LT(++frames, 100);
    }
    EXPECT_EQ(scheduler.completedCount(), 3);
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_EQ(longWay->path().corners, findPath(grid, {-4, 0, -3}, {4, 0, -3}).corners);
}

}  // namespace
}  // namespace engine
