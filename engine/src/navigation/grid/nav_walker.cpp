/*
 * Moves one agent along a route over flat ground, with acceleration, braking and limited turning.
 * setDestination() just notes the wish; update() submits it to the scheduler, collects the
 * finished path through adopt(), and then move() walks it. corners_, tail_ and next_ describe the
 * route together: next_ is the corner being walked to, and tail_ holds the distance left beyond
 * each corner. While corners_ is not empty, next_ must be a valid index, so passing the last
 * corner ends in clearPath().
 */
#include "engine/navigation/grid/nav_walker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/log.h"

namespace engine {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Height is left out, since the walker does not change its own y while following a route.
float planarDistance(Vec3 a, Vec3 b) {
    float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Acceleration is the setting that refuses 0: with it the speed could not rise from a standstill.
float checkedSetting(float value, const char* what, bool zeroAllowed = true) {
    if (!std::isfinite(value) || value < 0 || (!zeroAllowed && value == 0))
        throw std::invalid_argument(std::string("nav walker: ") + what +
                                    (zeroAllowed ? " must be a number of 0 or more" : " must be above 0"));
    return value;
}

// Brings an angle into the range above -180 up to and including 180: 350 becomes -10, and -180
// becomes 180.
float wrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a <= -180.0f) a += 360.0f;
    return a;
}

}  // namespace

NavWalker::NavWalker(Vec3 position) {
    if (!finite(position)) throw std::invalid_argument("nav walker: position must be finite");
    position_ = position;
    destination_ = position;
}

void NavWalker::setSpeed(float v) { speed_ = checkedSetting(v, "speed"); }
void NavWalker::setAngularSpeed(float v) { angularSpeed_ = checkedSetting(v, "angular speed"); }
void NavWalker::setAcceleration(float v) { acceleration_ = checkedSetting(v, "acceleration", false); }
void NavWalker::setStoppingDistance(float v) { stoppingDistance_ = checkedSetting(v, "stopping distance"); }

// The route and any running search survive a stop, so resuming walks on along the same corners,
// speeding up again from 0.
void NavWalker::setStopped(bool stopped) {
    stopped_ = stopped;
    if (stopped) {
        currentSpeed_ = 0;
        velocity_ = {};
    }
}

void NavWalker::setYawDegrees(float yaw) {
    if (!std::isfinite(yaw)) throw std::invalid_argument("nav walker: yaw must be finite");
    yaw_ = wrapDegrees(yaw);
}

void NavWalker::warp(Vec3 position) {
    if (!finite(position)) throw std::invalid_argument("nav walker: position must be finite");
    resetPath();
    position_ = position;
}

void NavWalker::setDestination(Vec3 destination) {
    if (!finite(destination)) throw std::invalid_argument("nav walker: destination must be finite");
    destination_ = destination;
    // A search already under way is for the old destination: drop it (the scheduler
    // notices). The old path stays walked until the new one is ready.
    request_.reset();
    wantSearch_ = true;
    failed_ = false;
}

void NavWalker::resetPath() {
    clearPath();
    request_.reset();
    wantSearch_ = false;
    failed_ = false;
    partial_ = false;
}

// Leaves the destination, a running request and the failed and partial flags alone; callers settle
// those themselves.
void NavWalker::clearPath() {
    corners_.clear();
    tail_.clear();
    next_ = 0;
    currentSpeed_ = 0;
    velocity_ = {};
}

float NavWalker::remainingDistance() const {
    // Must come before the empty check, or an agent still waiting for its first path would read as
    // arrived.
    if (pathPending() || failed_) return kInfinity;
    if (corners_.empty()) return 0;
    return planarDistance(position_, corners_[next_]) + tail_[next_];
}

std::vector<Vec3> NavWalker::remainingCorners() const {
    return {corners_.begin() + static_cast<std::ptrdiff_t>(next_), corners_.end()};
}

void NavWalker::update(float dt, NavScheduler& scheduler) {
    if (!std::isfinite(dt) || dt < 0) throw std::invalid_argument("nav walker: dt must be a number of 0 or more");
    if (wantSearch_) {
        // Submitting here means several setDestination() calls between two updates cost one
        // search, started from where the agent stands now.
        request_ = scheduler.submit(position_, destination_);
        wantSearch_ = false;
    }
    if (request_ && request_->done()) {
        NavPath path = std::move(request_->path());
        request_.reset();
        adopt(path, scheduler.grid());
    }
    // A dt of 0 still submits and adopts paths, but must not reach move(), which divides by dt.
    if (dt > 0) move(dt);
}

void NavWalker::adopt(NavPath& path, const NavGrid& grid) {
    partial_ = false;
    if (path.status == NavPathStatus::Failed) {
        clearPath();
        failed_ = true;
        log::warning("nav walker: no walkable ground to route on; the agent stays where it is");
        return;
    }
    std::vector<Vec3>& c = path.corners;
    // The path starts where the agent stood when it asked; it may have walked on
    // along its old path since. Join the new one where that is clear.
    size_t first;
    // A path that has not failed holds at least two corners, so c[1] exists. Starting at index 1
    // avoids walking back to the old start point.
    if (planarDistance(position_, c[0]) == 0 || grid.lineOfSight(position_, c[1])) {
        first = 1;
    } else if (!grid.walkable(position_) || grid.lineOfSight(position_, c[0])) {
        // Also the way out for an agent standing inside an obstacle's margin: the
        // path then starts at the nearest free point.
        first = 0;
    } else {
        // Walked out of sight of the new path meanwhile: ask again from here.
        clearPath();
        // The next update() submits it; until a path arrives the agent stands, as its old route is
        // gone.
        wantSearch_ = true;
        return;
    }
    partial_ = path.status == NavPathStatus::Partial;
    corners_.assign(c.begin() + static_cast<std::ptrdiff_t>(first), c.end());
    for (Vec3& corner : corners_) corner.y = position_.y;
    tail_.assign(corners_.size(), 0.0f);
    // Filled from the back: for corners 3 and then 4 apart, tail_ becomes 7, 4, 0. The remaining
    // distance then needs one measurement plus a lookup.
    for (size_t i = corners_.size() - 1; i > 0; --i)
        tail_[i - 1] = tail_[i] + planarDistance(corners_[i - 1], corners_[i]);
    next_ = 0;
}

void NavWalker::move(float dt) {
    if (stopped_ || corners_.empty()) {
        currentSpeed_ = 0;
        velocity_ = {};
        return;
    }
    const float remaining = planarDistance(position_, corners_[next_]) + tail_[next_];
    const float toStop = remaining - stoppingDistance_;
    if (toStop <= 0) {
        // Inside the stopping distance the route is kept, so a smaller stopping distance set later
        // lets the agent walk on. Exactly on the end there is nothing left to keep.
        if (remaining <= 0) {
            clearPath();
        } else {
            currentSpeed_ = 0;
            velocity_ = {};
        }
        return;
    }

    float target = speed_;
    // Brake so that, decelerating as hard as it accelerates, it stops right at the end.
    if (autoBraking_) target = std::min(target, std::sqrt(2.0f * acceleration_ * toStop));
    // Gaining speed is limited by the acceleration, but a lower target applies at once, so the
    // agent cannot lag behind the braking curve.
    if (currentSpeed_ < target)
        currentSpeed_ = std::min(target, currentSpeed_ + acceleration_ * dt);
    else
        currentSpeed_ = target;

    const Vec3 before = position_;
    float step = currentSpeed_ * dt;
    bool arrives = false;
    if (step >= toStop) {
        step = toStop;
        // With a stopping distance above 0 the agent halts short of the end, so it must not be
        // snapped onto it.
        arrives = stoppingDistance_ == 0;
    }
    // One step may round several corners: a step of 5 with the corner 2 away leaves 3 for the next
    // leg.
    while (step > 0 && next_ < corners_.size()) {
        const Vec3 corner = corners_[next_];
        const float d = planarDistance(position_, corner);
        if (d <= step) {
            position_ = {corner.x, position_.y, corner.z};
            step -= d;
            ++next_;
        } else {
            const float t = step / d;
            position_.x += (corner.x - position_.x) * t;
            position_.z += (corner.z - position_.z) * t;
            step = 0;
        }
    }
    if (arrives) {
        // Land on the end exactly, not a rounding error short of it.
        const Vec3 end = corners_.back();
        position_ = {end.x, position_.y, end.z};
        next_ = corners_.size();
    }

    const Vec3 delta = position_ - before;
    velocity_ = delta / dt;
    const float moved = std::sqrt(delta.x * delta.x + delta.z * delta.z);
    // For a smaller movement the direction would be mostly rounding noise, so the yaw stays.
    if (moved > 1e-6f) {
        // x comes first, so yaw 0 faces +Z and 90 faces +X.
        const float want = std::atan2(delta.x, delta.z) * kRadToDeg;
        if (angularSpeed_ > 0) {
            // Wrapping the difference picks the shorter way round: from 170 to -170 it turns 20,
            // not -340. An angular speed of 0 turns at once instead.
            const float turn = wrapDegrees(want - yaw_);
            const float most = angularSpeed_ * dt;
            yaw_ = wrapDegrees(yaw_ + std::clamp(turn, -most, most));
        } else {
            yaw_ = wrapDegrees(want);
        }
    }
    if (next_ >= corners_.size()) {
        // On the end: standing, path done.
        const Vec3 v = velocity_;
        clearPath();
        velocity_ = v;
    }
}

}  // namespace engine
