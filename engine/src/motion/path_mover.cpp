/*
 * Moves its object along a chain of straight stretches at a set speed. Starting turns the authored
 * points or waypoints into world positions and a table of running distances. While the component
 * is enabled, the motion system's step calls advance, which adds to the distance travelled, and
 * place turns that distance into a position and, if asked, a facing. Changing speed, pausing and
 * stopping only alter the state that the next advance reads.
 */
#include "engine/motion/path_mover.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/motion/motion_system.h"
#include "engine/object.h"
#include "engine/runtime.h"

namespace engine {

ENGINE_REGISTER(PathMover, Behaviour) {
    c.field("points", &PathMover::points);
    c.field("local", &PathMover::local);
    c.field("waypoints", &PathMover::waypoints);
    c.field("closed", &PathMover::closed);
    c.field("speed", &PathMover::speed);
    c.field("facePath", &PathMover::facePath);
    c.field("upright", &PathMover::upright);
    c.field("playOnStart", &PathMover::playOnStart);
    c.field("onComplete", &PathMover::onComplete);
    c.op("Start", &PathMover::start);
    c.op("ChangeSpeed", &PathMover::changeSpeed);
    c.op("Pause", &PathMover::pause);
    c.op("Resume", &PathMover::resume);
    c.op("Stop", &PathMover::stop);
}

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Zero is allowed: the movement exists but stands still until its speed is changed. NaN is
// refused.
bool usableSpeed(float v) { return std::isfinite(v) && v >= 0; }

}  // namespace

void PathMover::error(std::string_view what) const { log::error(Component::whereabouts() + ": " + std::string(what)); }

void PathMover::onEnable() { Runtime::current().system<MotionSystem>().addMover(*this); }

void PathMover::onDisable() { Runtime::current().system<MotionSystem>().removeMover(*this); }

void PathMover::onStart() {
    if (playOnStart) start();
}

// Appends to out as it goes, so a failure can leave it half filled. The caller passes a scratch
// list and keeps its current path until this returns true.
bool PathMover::buildPath(std::vector<Vec3>& out) const {
    if (!points.empty() && !waypoints.empty()) {
        error("set either points or waypoints, not both");
        return false;
    }
    if (!waypoints.empty()) {
        for (std::size_t i = 0; i < waypoints.size(); ++i) {
            Object* o = waypoints[i].get();
            if (!o) {
                error("waypoint [" + std::to_string(i) + "] no longer exists");
                return false;
            }
            // Read once per start: a waypoint that moves later does not bend a path already under
            // way.
            out.push_back(o->position());
        }
    } else {
        const Object* parent = object().parent();
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!finite(points[i])) {
                error("point [" + std::to_string(i) + "] is not a finite position");
                return false;
            }
            // Without a parent, local points are taken as world positions.
            out.push_back(local && parent ? parent->worldMatrix().transformPoint(points[i]) : points[i]);
        }
    }
    if (out.size() < 2) {
        error("a path needs at least two points, this one has " + std::to_string(out.size()));
        return false;
    }
    return true;
}

void PathMover::start() {
    if (!usableSpeed(speed)) {
        error("cannot start at a stored speed of " + std::to_string(speed) + ": it must be 0 or more");
        return;
    }
    std::vector<Vec3> built;
    if (!buildPath(built)) return;  // the movement there was, if any, goes on
    // Repeating the first point makes the way back an ordinary stretch: 4 corners of a unit square
    // become 5 points and a total length of 4.
    if (closed) built.push_back(built.front());

    // Entry i is the distance from the start to point i, so stretches of 3 and 4 give 0, 3, 7. The
    // values never fall, which the binary search in place relies on.
    cumulative_.assign(built.size(), 0.0);
    for (std::size_t i = 1; i < built.size(); ++i)
        cumulative_[i] = cumulative_[i - 1] + static_cast<double>(distance(built[i - 1], built[i]));
    path_ = std::move(built);
    distance_ = 0;
    reference_ = speed;
    rate_ = speed;
    pauseIn_ = -1;
    exists_ = true;
    alive_ = true;
    paused_ = false;
    complete_ = false;
    // Inside a frame this is the current frame number, and advance skips that frame, so a new
    // movement does not use up time from before it began.
    bornFrame_ = Runtime::current().system<MotionSystem>().birthFrame();
    place();
}

void PathMover::changeSpeed(float unitsPerSecond) {
    if (!usableSpeed(unitsPerSecond)) {
        error("cannot change speed to " + std::to_string(unitsPerSecond) + ": it must be 0 or more");
        return;
    }
    // Stored even with no movement running, so the next start picks it up.
    speed = unitsPerSecond;
    // Runs at exactly the new speed whatever the movement was built with: scaling
    // the built rate by new / reference would divide by zero for a movement started
    // at a stored speed of 0, which then could never be sped up.
    if (movementActive()) rate_ = unitsPerSecond;
}

void PathMover::pause(float afterSeconds) {
    if (!std::isfinite(afterSeconds) || afterSeconds < 0) {
        error("cannot pause after " + std::to_string(afterSeconds) + " seconds: it must be 0 or more");
        return;
    }
    if (!movementActive()) return;
    // An already paused movement simply stays paused, and a pending countdown is dropped; -1 means
    // that no pause is due.
    if (afterSeconds == 0 || paused_) {
        paused_ = true;
        pauseIn_ = -1;
    } else {
        pauseIn_ = afterSeconds;
    }
}

void PathMover::resume() {
    if (!movementActive() || complete_) return;
    paused_ = false;
    pauseIn_ = -1;
}

void PathMover::stop() {
    if (!exists_) return;
    alive_ = false;
    pauseIn_ = -1;
}

void PathMover::advance(float dt, std::uint64_t frame) {
    if (!movementPlaying() || frame == bornFrame_ || dt <= 0) return;
    float go = dt;
    bool pauseNow = false;
    if (pauseIn_ >= 0) {
        if (go >= pauseIn_) {
            // With 0.04 seconds left and a frame of 0.1, the object moves for 0.04 and then
            // pauses.
            go = pauseIn_;  // moves only up to the moment of the pause
            pauseNow = true;
        } else {
            pauseIn_ -= go;
        }
    }
    distance_ += static_cast<double>(rate_) * go;
    double length = pathLength();
    bool arrived = false;
    if (closed) {
        // On a length of 10, a distance of 10.5 carries on at 0.5. A closed path never completes,
        // so its onComplete is not invoked here. The zero check keeps fmod from giving NaN when
        // all points coincide.
        distance_ = length > 0 ? std::fmod(distance_, length) : 0.0;
    } else if (distance_ >= length) {
        distance_ = length;
        complete_ = true;
        arrived = true;
    }
    if (pauseNow) {
        paused_ = true;
        pauseIn_ = -1;
    }
    place();
    // Last: the event may destroy this very object.
    if (arrived) onComplete.invoke();
}

void PathMover::place() {
    const std::size_t n = path_.size();
    if (n < 2) return;
    auto segLength = [this](std::size_t s) { return cumulative_[s + 1] - cumulative_[s]; };
    // Finds the first point strictly beyond the distance; the stretch starts one before it. With
    // 0, 3, 7 and a distance of 3 that is stretch 1, at its very start.
    auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), distance_);
    std::size_t s = it == cumulative_.begin() ? 0 : static_cast<std::size_t>(it - cumulative_.begin()) - 1;
    // At the full length the search runs off the end, so the last stretch is used.
    s = std::min(s, n - 2);
    double len = segLength(s);
    Vec3 at = len > 0 ? lerp(path_[s], path_[s + 1], static_cast<float>((distance_ - cumulative_[s]) / len)) : path_[s];
    object().setPosition(at);
    if (!facePath) return;

    // On a repeated point, or at the very end, the facing comes from the nearest
    // stretch that has a length: behind first, then ahead.
    std::size_t d = s;
    while (d > 0 && segLength(d) <= 0) --d;
    while (d + 2 < n && segLength(d) <= 0) ++d;
    Vec3 dir = path_[d + 1] - path_[d];
    if (upright) dir.y = 0;
    float l = length(dir);
    if (l < 1e-6f) return;  // straight up or down while upright: keep the heading
    float yaw = std::atan2(dir.x, dir.z) * kRadToDeg;
    // A climbing path gives a negative pitch: 45 degrees up is -45. The clamp keeps a rounding
    // overshoot from turning asin into NaN.
    float pitch = upright ? 0.0f : -std::asin(std::clamp(dir.y / l, -1.0f, 1.0f)) * kRadToDeg;
    object().setRotation(Quat::euler({pitch, yaw, 0}));
}

}  // namespace engine
