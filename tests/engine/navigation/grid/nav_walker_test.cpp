/*
 * Drives a walker over a small hand-built grid, without a scene, and checks its route, speed,
 * turning and arrival state frame by frame. A new destination is only noted at first: the walker's
 * own update hands the request to the scheduler, a later scheduler update searches, and the
 * walker's next update takes the path and moves. Loops therefore call scheduler.update() and then
 * w.update(), and the first round can't yet yield a path. Arrival is read from pathPending()
 * together with remainingDistance(), which is infinite while a first search is pending.
 */
#include "engine/navigation/grid/nav_walker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "engine/log.h"

namespace engine {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kInf = std::numeric_limits<float>::infinity();

// A 10 x 8 room split by a wall along x = 0, open above z = 2, plus a sealed box.
struct Room : ::testing::Test {
    // Each obstacle is a centre, half extents and a yaw. The wall spans z from -4 to 2. The four
    // boards reach 1.1 from their centres and are 0.2 thick, so they overlap at the corners and
    // leave no way into the box.
    std::vector<NavObstacle> obstacles{{{0, 0, -1}, {0.1f, 1, 3}, 0},
                                       {{3, 0, -1}, {1.1f, 1, 0.1f}, 0},
                                       {{3, 0, -3}, {1.1f, 1, 0.1f}, 0},
                                       {{2, 0, -2}, {0.1f, 1, 1.1f}, 0},
                                       {{4, 0, -2}, {0.1f, 1, 1.1f}, 0}};
    // Members initialise in the order they are declared: the grid is built from the obstacles and
    // the scheduler from the grid, so this order must stay.
    NavGrid grid{{{-5, -4, 5, 4}, 0.25f, 0.25f}, obstacles};
    NavScheduler scheduler{grid};

    // Frames until the walker has no path and no search left; fails past maxFrames.
    int walk(NavWalker& w, int maxFrames = 2000) {
        int frames = 0;
        do {
            scheduler.update();
            w.update(kDt, scheduler);
            EXPECT_TRUE(grid.walkable(w.position())) << "frame " << frames << " at " << w.position().x << ","
                                                     << w.position().z;
            if (++frames > maxFrames) {
                // A fatal ASSERT_ macro only works in a function returning void, so this one
                // records the failure and leaves the loop itself.
                ADD_FAILURE() << "never arrived";
                break;
            }
        } while (w.pathPending() || w.hasPath());
        return frames;
    }
};

TEST_F(Room, WalksAroundTheWallAndArrives) {
    NavWalker w({-3, 0.5f, -1});
    // Before any destination it stands on its own goal: nothing pending, nothing left.
    EXPECT_FALSE(w.pathPending());
    EXPECT_FALSE(w.hasPath());
    EXPECT_EQ(w.remainingDistance(), 0);

    const Vec3 goal{3, 0, 1};
    w.setDestination(goal);
    EXPECT_TRUE(w.pathPending());
    EXPECT_EQ(w.remainingDistance(), kInf);

    float closest = kInf;  // to the wall's face, over the whole walk
    float arrivedAt = -1;
    bool wasFar = false;
    for (int frame = 0; frame < 2000 && (w.pathPending() || w.hasPath()); ++frame) {
        scheduler.update();
        w.update(kDt, scheduler);
        Vec3 p = w.position();
        ASSERT_TRUE(grid.walkable(p)) << "frame " << frame << " at " << p.x << "," << p.z;
        // Distance from the agent's centre to the wall's rectangle, with its half width of 0.1 and
        // its open end at z = 2. Beside the wall dz is 0, so x = -0.5 gives 0.4; past the end both
        // parts count.
        float dx = std::max(std::abs(p.x) - 0.1f, 0.0f), dz = std::max(p.z - 2.0f, 0.0f);
        closest = std::min(closest, std::hypot(dx, dz));
        EXPECT_EQ(p.y, 0.5f);
        // Infinity would pass as far too, hence the pathPending() check. The straight line is
        // already about 6.3 long, so a real path must read above 5 at the start.
        if (!w.pathPending() && w.remainingDistance() > 5) wasFar = true;
        // Taken once, on the first frame that reads as arrived, to show that the reported distance
        // agrees with the true one to the goal.
        if (arrivedAt < 0 && !w.pathPending() && w.remainingDistance() < 0.5f)
            arrivedAt = std::hypot(p.x - goal.x, p.z - goal.z);
    }
    EXPECT_TRUE(wasFar);
    // The grid's agent radius of 0.25 is the clearance to keep, less a little for rounding.
    EXPECT_GE(closest, 0.25f - 1e-4f);
    EXPECT_GT(arrivedAt, 0);
    EXPECT_LT(arrivedAt, 0.5f);
    EXPECT_FALSE(w.hasPath());
    EXPECT_FALSE(w.pathPartial());
    EXPECT_LT(w.remainingDistance(), 0.5f);
    // Lands exactly on the goal in x and z but keeps its own height of 0.5, not the goal's 0.
    EXPECT_EQ(w.position(), (Vec3{3, 0.5f, 1}));
    EXPECT_EQ(w.currentSpeed(), 0);
}

TEST_F(Room, UnreachableGoalEndsOnAPartialPath) {
    NavWalker w({-3, 0, -2});
    // The boards' outer faces lie 1.1 from the box's middle, 1.35 with the radius added, and the
    // next cell edge is at 1.5, where free ground begins.
    w.setDestination({3, 0, -2});  // inside the sealed box
    walk(w);
    EXPECT_TRUE(w.pathPartial());
    // Counts to the end of the path, not to the goal, so it reads 0 here too; pathPartial() tells
    // the two apart.
    EXPECT_EQ(w.remainingDistance(), 0);
    // On the free ground closest to the box's middle, 1.5 from it.
    EXPECT_NEAR(std::hypot(w.position().x - 3, w.position().z + 2), 1.5f, 0.05f);
}

TEST_F(Room, BrakingAtTheEnd) {
    struct Case {
        bool autoBraking;
        float stoppingDistance;
        float minSpeedNearEnd, maxSpeedNearEnd;
        float endGap;
    };
    const Case cases[] = {
        {true, 0, 0, 2.5f, 0},       // slows down on the last stretch
        {false, 0, 3.5f, 3.5f, 0},   // full speed to the very end, then stands
        {true, 1, 0, 3.5f, 1},       // brakes to a stop 1 short of it
    };
    std::vector<int> frames;
    for (const Case& c : cases) {
        NavWalker w({-4, 0, -3});
        w.setAutoBraking(c.autoBraking);
        w.setStoppingDistance(c.stoppingDistance);
        w.setDestination({-1, 0, -3});
        float speedNearEnd = -1;
        int n = 0;
        for (; n < 600; ++n) {
            scheduler.update();
            w.update(kDt, scheduler);
            // Distance to the point where it should come to rest, not to the path's end.
            float left = w.remainingDistance() - c.stoppingDistance;
            // Keeps the first reading within the last 0.3. Stopping from there at a deceleration
            // of 8 allows at most sqrt(2 * 8 * 0.3), about 2.2, which fits under the braking
            // case's 2.5. If no frame hits the window, -1 fails the lower bound.
            if (!w.pathPending() && left < 0.3f && left > 0 && speedNearEnd < 0) speedNearEnd = w.currentSpeed();
            // n > 10 keeps a standstill before setting off from passing as the end.
            if (!w.pathPending() && w.currentSpeed() == 0 && n > 10) break;
        }
        frames.push_back(n);
        EXPECT_GE(speedNearEnd, c.minSpeedNearEnd) << c.autoBraking;
        EXPECT_LE(speedNearEnd, c.maxSpeedNearEnd) << c.autoBraking;
        EXPECT_NEAR(w.position().x, -1 - c.endGap, 1e-3f) << c.autoBraking << " " << c.stoppingDistance;
        EXPECT_EQ(w.position().z, -3);
        // Resting short of the end leaves the remaining path in place; reaching the end clears it.
        EXPECT_EQ(w.hasPath(), c.stoppingDistance > 0);
    }
    EXPECT_LT(frames[1], frames[0]);  // not braking gets there sooner
}

TEST_F(Room, PathPendingWhileTheSearchIsSpreadOverFrames) {
    // So small a budget can't finish the way round the wall in one frame, which keeps the pending
    // state visible.
    scheduler.setNodeBudget(40);
    NavWalker w({-4, 0, -3});
    w.setDestination({4, 0, -3.5f});
    int pendingFrames = 0;
    while (w.pathPending()) {
        scheduler.update();
        w.update(kDt, scheduler);
        ASSERT_LT(++pendingFrames, 500);
        if (w.pathPending()) {
            EXPECT_EQ(w.remainingDistance(), kInf);
            EXPECT_EQ(w.position(), (Vec3{-4, 0, -3}));
        }
    }
    EXPECT_GT(pendingFrames, 5);
    EXPECT_TRUE(w.hasPath());
    // The goal is just over 8 away in a straight line, so the way round the wall must be longer.
    EXPECT_GT(w.remainingDistance(), 8);

    // A new goal while walking: the old path is walked on until the new one is ready,
    // and the agent joins the new one without crossing anything.
    for (int i = 0; i < 30; ++i) {
        scheduler.update();
        w.update(kDt, scheduler);
    }
    const Vec3 before = w.position();
    w.setDestination({-4, 0, 3});
    scheduler.update();
    w.update(kDt, scheduler);
    // This round only hands in the new request, so its search can't be done yet.
    EXPECT_TRUE(w.pathPending());
    EXPECT_NE(w.position(), before);
    walk(w);
    EXPECT_EQ(w.position(), (Vec3{-4, 0, 3}));
}

TEST_F(Room, ZeroDtAndStopMoveNothing) {
    NavWalker w({-4, 0, -3});
    w.setDestination({-1, 0, -3});
    for (int i = 0; i < 10; ++i) {
        scheduler.update();
        // Needed even with dt 0, because update() both hands in the request and takes the finished
        // path.
        w.update(0, scheduler);
    }
    // The search still finishes at time scale 0; the agent just does not move or turn.
    EXPECT_FALSE(w.pathPending());
    EXPECT_TRUE(w.hasPath());
    EXPECT_EQ(w.position(), (Vec3{-4, 0, -3}));
    EXPECT_EQ(w.yawDegrees(), 0);

    w.setStopped(true);
    // Needs no scheduler update, since the walker already holds its path.
    for (int i = 0; i < 10; ++i) w.update(kDt, scheduler);
    EXPECT_EQ(w.position(), (Vec3{-4, 0, -3}));
    EXPECT_NEAR(w.remainingDistance(), 3, 1e-5f);

    w.setStopped(false);
    w.update(kDt, scheduler);
    EXPECT_GT(w.position().x, -4);
    // At the default angular speed the whole 90 degree turn fits into one frame of 1/60 s.
    EXPECT_NEAR(w.yawDegrees(), 90, 1e-3f);  // facing +x
}

TEST_F(Room, TurnsAtItsAngularSpeed) {
    NavWalker w({-4, 0, -3});
    w.setAngularSpeed(180);
    w.setDestination({-1, 0, -3});
    // Hands in the request without moving, so that after one search the next update can use its
    // full 0.25 s: 180 * 0.25 = 45 degrees.
    w.update(0, scheduler);
    scheduler.update();
    w.update(0.25f, scheduler);
    EXPECT_GT(w.position().x, -4);
    EXPECT_NEAR(w.yawDegrees(), 45, 1e-3f);  // a quarter second's worth of the turn to +x
    // Another 0.4 s would add 72 degrees, 117 in all; the turn ends at the path's direction
    // instead of swinging past it.
    for (int i = 0; i < 4; ++i) w.update(0.1f, scheduler);
    EXPECT_NEAR(w.yawDegrees(), 90, 1e-3f);
}

TEST_F(Room, RefusesBadInputAndKeepsItsState) {
    NavWalker w({-4, 0, -3});
    const float nan = std::nanf("");
    EXPECT_THROW(w.setSpeed(-1), std::invalid_argument);
    EXPECT_THROW(w.setSpeed(nan), std::invalid_argument);
    EXPECT_THROW(w.setAcceleration(0), std::invalid_argument);
    EXPECT_THROW(w.setStoppingDistance(-0.5f), std::invalid_argument);
    EXPECT_THROW(w.setAngularSpeed(kInf), std::invalid_argument);
    // The refused setters leave the defaults in place.
    EXPECT_EQ(w.speed(), 3.5f);
    EXPECT_EQ(w.acceleration(), 8);
    EXPECT_EQ(w.stoppingDistance(), 0);
    EXPECT_THROW(w.setDestination({nan, 0, 0}), std::invalid_argument);
    EXPECT_FALSE(w.pathPending());
    EXPECT_THROW(w.update(-kDt, scheduler), std::invalid_argument);
    EXPECT_THROW(w.update(nan, scheduler), std::invalid_argument);
    EXPECT_THROW(w.warp({0, kInf, 0}), std::invalid_argument);
    EXPECT_EQ(w.position(), (Vec3{-4, 0, -3}));
    // Still standing on its own goal: a refused destination must not leave it waiting or
    // infinitely far away.
    EXPECT_EQ(w.remainingDistance(), 0);
}

TEST(NavWalker, NoGroundAtAllIsNoArrival) {
    // The box reaches 2 from the centre and the floor only 1, so no cell is free.
    NavGrid blocked({{-1, -1, 1, 1}, 0.25f, 0.25f}, std::vector<NavObstacle>{{{0, 0, 0}, {2, 1, 2}, 0}});
    NavScheduler scheduler(blocked);
    NavWalker w;
    w.setDestination({0.5f, 0, 0.5f});
    int warnings = 0;
    // The sink refers to the local counter, so it must be removed before the test returns.
    int sink = log::addSink([&](LogLevel level, std::string_view) { warnings += level == LogLevel::Warning; });
    scheduler.update();
    w.update(kDt, scheduler);
    // The first round handed in the request; this one searches it and the walker then learns that
    // it failed.
    scheduler.update();
    w.update(kDt, scheduler);
    log::removeSink(sink);
    EXPECT_FALSE(w.pathPending());
    EXPECT_FALSE(w.hasPath());
    EXPECT_EQ(w.remainingDistance(), kInf);  // never reads as arrived
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(w.position(), Vec3{});
}

}  // namespace
}  // namespace engine
