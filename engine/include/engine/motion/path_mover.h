// A path mover: moves its object along a path of points set in the scene, at a
// speed in path units (scene units along the path) per second of game time, turned
// to face along the path.
//
// The path: `points` (in world space, or with `local` in the space of the object's
// parent) or `waypoints` (objects, by their world positions), not both, at least
// two points. It is read when a movement starts, so waypoints may be children of
// the moving object itself. An open path ends at its last point; a `closed` one
// runs from the last point back to the first and loops for ever.
//
// The movement: start() places the object on the first point and builds a movement
// running at the stored `speed` of that moment (the reference speed). Writing
// `speed` directly changes only the stored number; changeSpeed(v) stores v and runs
// the movement at v. A movement made during a frame first advances in the next.
//
//   state             exists  active  complete  playing
//   never started     no      no      no        no
//   moving            yes     yes     no        yes
//   paused (parked)   yes     yes     no        no
//   at an open end    yes     yes     yes       no
//   stopped           yes     no      as it was no
//
// A parked racer is set up as: stored speed 0.01, start, pause(0), stored speed 0.
// It exists and is active but not playing, stands on the first point and shows a
// stored speed of 0; resume() plus changeSpeed(v) then moves it at exactly v.
//
// pause(seconds) pauses now (0) or after that many seconds of playing; a later
// pause, resume, start or stop replaces a pause still to come. resume() continues a
// paused movement and does nothing to a complete or stopped one. stop() ends the
// movement where it is (start() builds a new one).
//
// Bad input (a non-finite or negative speed or delay, an unusable path) is logged as
// an error naming the mover, and the call changes nothing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/scene_event.h"

namespace engine {

class PathMover : public Behaviour {
    ENGINE_COMPONENT(PathMover)
public:
    PathMover() = default;

    // ---- scene-configured
    std::vector<Vec3> points;
    bool local = false;                 // points are in the parent's space
    std::vector<Ref<Object>> waypoints;
    bool closed = false;
    float speed = 1;                    // the stored speed
    bool facePath = true;               // turn the object along the path
    bool upright = true;                // turn about the vertical axis only
    bool playOnStart = false;           // start() when the scene starts
    SceneEvent onComplete;              // an open path's end was reached

    // ---- operations
    void start();
    void changeSpeed(float unitsPerSecond);
    void pause(float afterSeconds = 0);
    void resume();
    void stop();

    // ---- queries on the current movement
    bool movementExists() const { return exists_; }
    bool movementActive() const { return exists_ && alive_; }
    bool movementComplete() const { return exists_ && complete_; }
    bool movementPlaying() const { return exists_ && alive_ && !paused_ && !complete_; }
    // The speed the movement runs at when playing, and the stored speed it was built with.
    float movementSpeed() const { return rate_; }
    float referenceSpeed() const { return reference_; }
    // How far along the path the object is, and the path's whole length (for a
    // closed path including the way back to the first point).
    double travelled() const { return distance_; }
    double pathLength() const { return cumulative_.empty() ? 0.0 : cumulative_.back(); }

    // The motion system's frame step.
    void advance(float dt, std::uint64_t frame);

    void onEnable() override;
    void onStart() override;
    void onDisable() override;

private:
    bool buildPath(std::vector<Vec3>& out) const;
    void place();
    void error(std::string_view what) const;

    std::vector<Vec3> path_;          // world points; a closed path repeats its first at the end
    std::vector<double> cumulative_;  // path length up to each point
    double distance_ = 0;
    float rate_ = 0;
    float reference_ = 0;
    float pauseIn_ = -1;  // seconds of playing left before a pause; below 0: none
    std::uint64_t bornFrame_ = 0;
    bool exists_ = false;
    bool alive_ = false;
    bool paused_ = false;
    bool complete_ = false;
};

}  // namespace engine
