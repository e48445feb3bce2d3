// The path mover: its four queries through every state, the parked start the
// races use, speed changes, pauses, loops, facing, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/motion/path_mover.h"
#include "engine/ui/button.h"
#include "support/test_runtime.h"

using engine::Object;
using engine::PathMover;
using engine::Vec3;

namespace {

// Compares each axis with a tolerance, since positions are summed up in floating point over many
// frames.
void expectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Filled by position, so the order of the fields matters. Running is {true, true, false, true},
// paused {true, true, false, false}, arrived {true, true, true, false}, and stopped after arrival
// {true, false, true, false}.
struct State {
    bool exists, active, complete, playing;
};

void expectState(const PathMover& m, State s) {
    EXPECT_EQ(m.movementExists(), s.exists);
    EXPECT_EQ(m.movementActive(), s.active);
    EXPECT_EQ(m.movementComplete(), s.complete);
    EXPECT_EQ(m.movementPlaying(), s.playing);
}

// An L of 20 units (10 along +z, then 10 along +x), and a closed square of 40.
class PathMoverTest : public test::RuntimeTest {
protected:
    // Racer needs 10 seconds for its 20 units at speed 2 and bumps Counter's probe on arrival.
    // Lapper does a lap of 40 in 2 seconds.
    void SetUp() override {
        writeFile("Main.scene", R"({ "objects": [
          { "name": "Racer", "components": [ { "class": "PathMover", "speed": 2,
              "points": [[0, 0, 0], [0, 0, 10], [10, 0, 10]],
              "onComplete": [ { "on": "Counter", "call": "Probe.Bump" } ] } ] },
          { "name": "Lapper", "components": [ { "class": "PathMover", "speed": 20, "closed": true,
              "points": [[0, 0, 0], [0, 0, 10], [10, 0, 10], [10, 0, 0]] } ] },
          { "name": "Counter", "active": false, "components": [ { "class": "Probe", "label": "counter" } ] } ] })");
        load("Main");
    }
    PathMover& racer() { return *find("Main/Racer").get<PathMover>(); }
    // Bumped by the arrival event; its object is inactive, so nothing else counts.
    int arrivals() { return find("Main/Counter").get<test::Probe>()->counter; }
};

TEST_F(PathMoverTest, QueriesFollowTheMovementThroughEveryState) {
    PathMover& m = racer();
    Object& o = m.object();

    expectState(m, {false, false, false, false});
    m.start();
    expectState(m, {true, true, false, true});
    seconds(1);
    EXPECT_NEAR(m.travelled(), 2.0, 1e-4);

    // A pause after 0 seconds takes hold at once, without a frame. Only playing drops; the
    // movement stays active.
    m.pause(0);
    expectState(m, {true, true, false, false});
    seconds(1);
    EXPECT_NEAR(m.travelled(), 2.0, 1e-4);

    m.resume();
    expectState(m, {true, true, false, true});
    seconds(9);  // 18 more units: the open path ends at 20
    expectState(m, {true, true, true, false});
    expectNear(o.position(), {10, 0, 10});
    // Exact equality: arrival puts the distance on the path's end, with no overshoot from the last
    // frame.
    EXPECT_DOUBLE_EQ(m.travelled(), m.pathLength());
    EXPECT_EQ(arrivals(), 1);  // the arrival event, once

    // Resuming after arrival must neither move the object nor raise the arrival event again.
    m.resume();  // a complete movement stays complete
    seconds(1);
    expectState(m, {true, true, true, false});
    EXPECT_EQ(arrivals(), 1);

    // Stopping clears active only; the movement still exists and still counts as complete.
    m.stop();
    expectState(m, {true, false, true, false});
    m.start();  // a new movement from the first point
    expectState(m, {true, true, false, true});
    // No frame has run since start(), so start() itself puts the object back on the first point.
    expectNear(o.position(), {0, 0, 0});
}

TEST_F(PathMoverTest, ParkedRacerStandsStillThenRunsAtTheSpeedSetAfterTheFirstTap) {
    PathMover& m = racer();
    Object& o = m.object();
    // How the races park the father before the first tap.
    m.speed = 0.01f;
    // The order matters: the movement takes 0.01 as its reference speed at start, and the later
    // write of 0 to the field leaves that reference alone.
    m.start();
    m.pause(0);
    m.speed = 0;
    expectState(m, {true, true, false, false});
    EXPECT_FLOAT_EQ(m.speed, 0);
    EXPECT_FLOAT_EQ(m.referenceSpeed(), 0.01f);
    seconds(2);
    expectNear(o.position(), {0, 0, 0});

    // The first tap.
    if (!m.movementPlaying()) m.resume();
    // The new speed is absolute and not a multiple of the 0.01 it started with: one second gives 2
    // units.
    m.changeSpeed(2);
    seconds(1);
    EXPECT_NEAR(m.travelled(), 2.0, 1e-4);
    expectNear(o.position(), {0, 0, 2});

    m.changeSpeed(5);  // while playing
    EXPECT_FLOAT_EQ(m.speed, 5);
    seconds(1);
    // The 2 units already covered plus one second at 5.
    EXPECT_NEAR(m.travelled(), 7.0, 1e-4);

    m.changeSpeed(0);  // stopped, yet still playing: the next tap needs no resume
    seconds(1);
    expectState(m, {true, true, false, true});
    EXPECT_NEAR(m.travelled(), 7.0, 1e-4);
}

TEST_F(PathMoverTest, AMovementStartedAtZeroSpeedCanStillBeSpedUp) {
    PathMover& m = racer();
    m.speed = 0;
    m.start();
    seconds(1);
    EXPECT_DOUBLE_EQ(m.travelled(), 0.0);
    // If speed changes were applied as a factor of the starting speed, 0 could never grow; the 3
    // units below rule that out.
    m.changeSpeed(3);
    seconds(1);
    EXPECT_NEAR(m.travelled(), 3.0, 1e-4);
}

TEST_F(PathMoverTest, ClosedPathLoopsForever) {
    PathMover& m = *find("Main/Lapper").get<PathMover>();
    m.start();
    // Four points are listed, and the side from the last back to the first counts too: 4 * 10.
    EXPECT_DOUBLE_EQ(m.pathLength(), 40.0);
    seconds(5);  // 100 units: two and a half laps
    expectState(m, {true, true, false, true});
    // The distance is counted within the lap: 100 - 2 * 40 = 20, which is the third point.
    EXPECT_NEAR(m.travelled(), 20.0, 1e-3);
    expectNear(m.object().position(), {10, 0, 10});
    seconds(0.75);  // 15 more: on the way back from the last point to the first
    // 20 + 20 * 0.75 = 35, so 5 units into the closing side from (10, 0, 0) to the origin, heading
    // along -x.
    EXPECT_NEAR(m.travelled(), 35.0, 1e-3);
    expectNear(m.object().position(), {5, 0, 0});
    expectNear(m.object().forward(), {-1, 0, 0});
}

TEST_F(PathMoverTest, TimeScaleZeroFreezesMovementAndPendingPauses) {
    PathMover& m = racer();
    m.start();
    seconds(1);
    // The half second is counted in game time, so the three seconds at time scale 0 use up none of
    // it.
    m.pause(0.5f);
    rt->setTimeScale(0);
    seconds(3);
    EXPECT_NEAR(m.travelled(), 2.0, 1e-4);
    EXPECT_TRUE(m.movementPlaying());
    rt->setTimeScale(1);
    seconds(1);  // half a second of moving, then the pause
    // The 2 units from before plus half a second at speed 2.
    EXPECT_NEAR(m.travelled(), 3.0, 1e-4);
    EXPECT_FALSE(m.movementPlaying());
}

TEST_F(PathMoverTest, ResumeDropsAPauseStillToCome) {
    PathMover& m = racer();
    m.start();
    m.pause(0.25f);
    // Left pending, the pause would have stopped the racer after 0.25 seconds, at 0.5 units.
    m.resume();
    seconds(1);
    EXPECT_TRUE(m.movementPlaying());
    EXPECT_NEAR(m.travelled(), 2.0, 1e-4);
}

TEST_F(PathMoverTest, FacesAlongThePath) {
    PathMover& m = racer();
    m.speed = 5;
    m.start();
    // Already facing along the first stretch before any frame has run.
    expectNear(m.object().forward(), {0, 0, 1});
    seconds(3);  // 15 units: on the second stretch, heading +x
    expectNear(m.object().position(), {5, 0, 10});
    expectNear(m.object().forward(), {1, 0, 0});
}

TEST_F(PathMoverTest, ClimbingPathFacesUpOnlyWhenNotUpright) {
    Object& climber = rt->createObject("Climber");
    auto* m = climber.add<PathMover>();
    // One unit along +z, then 10 straight up. A vertical direction has no heading on the ground,
    // which is the case upright has to settle.
    m->points = {{0, 0, 0}, {0, 0, 1}, {0, 10, 1}};
    m->speed = 3;
    m->start();
    seconds(1);  // on the vertical stretch: upright keeps the heading of the first
    // Three units: 1 along the flat stretch and 2 up.
    expectNear(climber.position(), {0, 2, 1});
    expectNear(climber.forward(), {0, 0, 1});
    m->upright = false;
    seconds(0.5);
    // Another 1.5 units are still on the vertical stretch, so the direction is straight up.
    expectNear(climber.forward(), {0, 1, 0});
}

TEST_F(PathMoverTest, WaypointObjectsAndLocalPointsGiveWorldPaths) {
    // Both paths are 4 units along +z and walked at speed 1. The waypoints lie under a parent at x
    // = 100, the local points under one at y = 5, and each offset must show in the world position
    // after a second.
    writeFile("Paths.scene", R"({ "objects": [
      { "name": "Track", "position": [100, 0, 0], "children": [
          { "name": "A", "position": [0, 0, 0] }, { "name": "B", "position": [0, 0, 4] } ] },
      { "name": "ByObjects", "components": [ { "class": "PathMover", "speed": 1,
          "waypoints": ["Track/A", "Track/B"] } ] },
      { "name": "Holder", "position": [0, 5, 0], "children": [
          { "name": "ByLocal", "components": [ { "class": "PathMover", "speed": 1, "local": true,
              "points": [[0, 0, 0], [0, 0, 4]] } ] } ] } ] })");
    load("Paths");
    auto* byObjects = find("Paths/ByObjects").get<PathMover>();
    auto* byLocal = find("Paths/Holder/ByLocal").get<PathMover>();
    byObjects->start();
    byLocal->start();
    seconds(1);
    expectNear(byObjects->object().position(), {100, 0, 1});
    expectNear(byLocal->object().position(), {0, 5, 1});
}

TEST_F(PathMoverTest, StartedOnSceneStartCountsFromTheNextFrame) {
    writeFile("Auto.scene", R"({ "objects": [
      { "name": "Baby", "components": [ { "class": "PathMover", "speed": 2, "playOnStart": true,
          "points": [[0, 0, 0], [0, 0, 10]] } ] } ] })");
    load("Auto");
    auto* m = find("Auto/Baby").get<PathMover>();
    // Loading the scene has already started the movement, but no distance is covered until a frame
    // runs.
    EXPECT_TRUE(m->movementPlaying());
    EXPECT_DOUBLE_EQ(m->travelled(), 0.0);
    seconds(1);
    EXPECT_NEAR(m->travelled(), 2.0, 1e-4);
}

TEST_F(PathMoverTest, ScenesBindItsOperations) {
    writeFile("Bound.scene", R"({ "objects": [
      { "name": "Racer", "components": [ { "class": "PathMover", "speed": 1,
          "points": [[0, 0, 0], [0, 0, 100]] } ] },
      { "name": "Go", "components": [ { "class": "Button", "onClick": [
          { "on": "Racer", "call": "PathMover.Start" },
          { "on": "Racer", "call": "PathMover.ChangeSpeed", "arg": 4.0 } ] } ] },
      { "name": "Hold", "components": [ { "class": "Button", "onClick": [
          { "on": "Racer", "call": "PathMover.Pause", "arg": 0.0 } ] } ] } ] })");
    load("Bound");
    auto* m = find("Bound/Racer").get<PathMover>();
    // Start and ChangeSpeed both hang on the one click. A second at 4 rather than at the stored
    // speed 1 gives the 4 units below.
    find("Bound/Go").get<engine::Button>()->click();
    seconds(1);
    EXPECT_NEAR(m->travelled(), 4.0, 1e-4);
    find("Bound/Hold").get<engine::Button>()->click();
    // No frame is needed: the bound argument 0.0 pauses at once.
    EXPECT_FALSE(m->movementPlaying());
}

TEST_F(PathMoverTest, BadInputIsNamedAndChangesNothing) {
    PathMover& m = racer();
    // A running movement, 2 units along, is what every bad call below must leave untouched.
    m.start();
    seconds(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case {
        const char* name;
        std::function<void(PathMover&)> act;
        const char* message;
    };
    // Each action either passes a bad value or spoils a field before calling start(); the message
    // is the part of the log line that must appear.
    const Case cases[] = {
        {"speed NaN", [&](PathMover& p) { p.changeSpeed(nan); }, "cannot change speed"},
        {"negative speed", [](PathMover& p) { p.changeSpeed(-1); }, "cannot change speed"},
        {"negative pause", [](PathMover& p) { p.pause(-1); }, "cannot pause after"},
        {"one point", [](PathMover& p) { p.points = {{1, 1, 1}}; p.start(); }, "at least two points"},
        {"points and waypoints", [&](PathMover& p) { p.waypoints = {&find("Main/Counter")}; p.start(); },
         "either points or waypoints"},
        {"negative stored speed", [](PathMover& p) { p.speed = -3; p.start(); }, "cannot start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same mover as m, so every case acts on the one running movement.
        PathMover& p = racer();
        // Some cases overwrite the points, so a copy is kept to undo that before the next case.
        auto savedPoints = p.points;
        // Emptied for each case, or a message left by an earlier one could satisfy the check.
        log.lines.clear();
        c.act(p);
        // The guard keeps front() from being called on an empty log when nothing was reported.
        EXPECT_TRUE(log.contains(c.message)) << (log.lines.empty() ? "" : log.lines.front());
        EXPECT_TRUE(log.contains("PathMover on Main/Racer"));
        p.points = savedPoints;
        p.waypoints.clear();
        p.speed = 2;
        // The movement that was running goes on as before.
        expectState(p, {true, true, false, true});
        // This asks the movement itself, not the speed field that was just put back: a refused
        // start or change must not have reached it.
        EXPECT_FLOAT_EQ(p.movementSpeed(), 2);
        EXPECT_NEAR(p.travelled(), 2.0, 1e-4);
    }

    Object& gone = rt->createObject("Gone");
    // With points still set, start() would complain of having both points and waypoints before
    // this case could be seen.
    m.points.clear();
    m.waypoints = {&find("Main/Counter"), &gone};
    rt->destroy(gone);
    log.lines.clear();
    m.start();
    // Waypoints are numbered from 0, so [1] is the destroyed object and Counter is [0].
    EXPECT_TRUE(log.contains("waypoint [1] no longer exists"));
    EXPECT_NEAR(m.travelled(), 2.0, 1e-4);
}

// First covers its 1 unit in a single frame of 1/60 second at speed 60, so its arrival event fires
// while the other movers still await their step in that frame.
TEST_F(PathMoverTest, ArrivalEventMayDeactivateOrDestroyMoversMidStep) {
    writeFile("Chain.scene", R"({ "objects": [
      { "name": "First", "components": [ { "class": "PathMover", "speed": 60, "playOnStart": true,
          "points": [[0, 0, 0], [0, 0, 1]],
          "onComplete": [ { "on": "Second", "call": "Object.SetActive", "arg": false },
                          { "on": "First", "call": "Object.SetActive", "arg": false } ] } ] },
      { "name": "Second", "components": [ { "class": "PathMover", "speed": 1, "playOnStart": true,
          "points": [[0, 0, 0], [0, 0, 10]] } ] },
      { "name": "Third", "components": [ { "class": "PathMover", "speed": 1, "playOnStart": true,
          "points": [[0, 0, 0], [0, 0, 10]] } ] } ] })");
    load("Chain");
    frames(1);  // First arrives and switches itself and Second off in the middle of the step
    auto* second = find("Chain/Second").get<PathMover>();
    auto* third = find("Chain/Third").get<PathMover>();
    EXPECT_TRUE(find("Chain/First").get<PathMover>()->movementComplete());
    // Second was switched off before its turn, so it did not even get that first frame.
    EXPECT_DOUBLE_EQ(second->travelled(), 0.0);
    seconds(1);
    EXPECT_DOUBLE_EQ(second->travelled(), 0.0);
    // Third lost nothing to the changes around it: one frame plus one second at speed 1.
    EXPECT_NEAR(third->travelled(), 1.0 + 1.0 / 60.0, 1e-4);
    find("Chain/Second").setActive(true);
    seconds(1);
    // Switched on again, Second moves on at speed 1 from the 0 it was held at.
    EXPECT_NEAR(second->travelled(), 1.0, 1e-4);
    // The streamed part is evaluated only when the check fails, and then the log has a first line.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(PathMoverTest, DisabledMoverHoldsItsPlace) {
    PathMover& m = racer();
    m.start();
    seconds(1);
    m.setEnabled(false);
    seconds(1);
    EXPECT_NEAR(m.travelled(), 2.0, 1e-4);
    m.setEnabled(true);
    seconds(1);
    // Two seconds of running at speed 2. The disabled second is not made up for afterwards.
    EXPECT_NEAR(m.travelled(), 4.0, 1e-4);
}

}  // namespace
