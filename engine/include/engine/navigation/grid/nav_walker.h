// One agent walking the grid: where it is, where it is going, how fast, and which way
// it faces. A plain object; the scene component that owns it copies position() and
// yawDegrees() onto its transform every frame.
//
// Destination and pending path: setDestination() only records the wish. The next
// update() hands the search to the shared NavScheduler, and pathPending() stays true
// until a later update() finds it done (searches are spread over frames). Meanwhile
// the agent keeps walking its previous path, if any, and then joins the new path
// where that is clear (searching again from where it stands if it is not).
//
// remainingDistance(), the distance along the corners still ahead:
//   - no destination yet, or path cleared: 0 (the agent stands at its own goal);
//   - path pending: infinity. The previous value would be stale, and a small stale
//     value reads as "arrived" to a caller that forgets to check pathPending();
//   - no route at all (grid without a walkable cell): infinity;
//   - on a partial path: the distance to its end, the reachable point closest to the
//     destination, so the agent still arrives somewhere.
// Distances are measured in x/z: corners carry the agent's own height, the height
// of the destination is ignored.
//
// Movement: speed ramps up by `acceleration`. With autoBraking the agent slows down
// over the last stretch (the speed from which it can brake to a stop at exactly the
// end) and comes to rest on it; without it, it keeps full speed and halts dead at the
// end. The path is cleared on reaching its end (hasPath() false). A stopping distance
// halts the agent that far short of the end, path kept. isStopped halts it at once,
// path kept. dt 0 (time scale 0) moves and turns nothing.
//
// Facing: yaw in degrees about +Y, 0 facing +Z (as Quat::euler), following the
// motion; with an angular speed above 0 it turns at most that fast, 0 turns at once.
// The facing never steers the motion.
#pragma once

#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/navigation/grid/nav_scheduler.h"
#include "engine/navigation/grid/nav_search.h"

namespace engine {

class NavWalker {
public:
    explicit NavWalker(Vec3 position = {});
    NavWalker(const NavWalker&) = delete;
    NavWalker& operator=(const NavWalker&) = delete;
    NavWalker(NavWalker&&) noexcept = default;
    NavWalker& operator=(NavWalker&&) noexcept = default;

    // Setters throw std::invalid_argument for a negative or non-finite value (and an
    // acceleration of 0), leaving the old value.
    float speed() const { return speed_; }
    void setSpeed(float unitsPerSecond);
    float angularSpeed() const { return angularSpeed_; }
    void setAngularSpeed(float degreesPerSecond);
    float acceleration() const { return acceleration_; }
    void setAcceleration(float unitsPerSecondSquared);
    float stoppingDistance() const { return stoppingDistance_; }
    void setStoppingDistance(float distance);
    bool autoBraking() const { return autoBraking_; }
    void setAutoBraking(bool on) { autoBraking_ = on; }
    bool isStopped() const { return stopped_; }
    void setStopped(bool stopped);

    Vec3 position() const { return position_; }
    // Puts the agent somewhere else at once; drops its path and pending search.
    void warp(Vec3 position);
    float yawDegrees() const { return yaw_; }
    void setYawDegrees(float yaw);
    // Speed it walks at now (0 once standing).
    float currentSpeed() const { return currentSpeed_; }
    // This frame's motion over dt.
    Vec3 velocity() const { return velocity_; }

    // Throws std::invalid_argument for a non-finite destination (nothing changes).
    void setDestination(Vec3 destination);
    Vec3 destination() const { return destination_; }
    void resetPath();

    bool pathPending() const { return wantSearch_ || request_ != nullptr; }
    bool hasPath() const { return !corners_.empty(); }
    bool pathPartial() const { return partial_; }
    float remainingDistance() const;
    // Corners still ahead, the next one first.
    std::vector<Vec3> remainingCorners() const;

    // One frame: submits and collects searches, then moves. Throws
    // std::invalid_argument for a negative or non-finite dt (nothing changes).
    void update(float dt, NavScheduler& scheduler);

private:
    void adopt(NavPath& path, const NavGrid& grid);
    void move(float dt);
    void clearPath();

    Vec3 position_;
    Vec3 destination_;
    Vec3 velocity_;
    float speed_ = 3.5f;
    float angularSpeed_ = 0;
    float acceleration_ = 8;
    float stoppingDistance_ = 0;
    bool autoBraking_ = true;
    bool stopped_ = false;
    float yaw_ = 0;
    float currentSpeed_ = 0;

    bool wantSearch_ = false;
    bool failed_ = false;
    bool partial_ = false;
    std::shared_ptr<NavRequest> request_;
    std::vector<Vec3> corners_;
    // Path length from each corner to the end.
    std::vector<float> tail_;
    size_t next_ = 0;
};

}  // namespace engine
