// A walker on the floor grid: give it a destination and it finds its way there
// around the blockers, moving its object (x and z; the height stays) and turning
// it to face where it goes. The navigation system steps every enabled agent after
// the frame's behaviours, in game time: at time scale 0 agents stand frozen.
//
// Typical use, arrival judged by the remaining distance:
//
//     agent->setDestination(point);
//     ...
//     if (!agent->pathPending() && agent->remainingDistance() < 0.5f) arrived();
//
// remainingDistance():
//   - before any destination, and once arrived: 0;
//   - while a path is being searched (pathPending()): infinity, so a stale small
//     value never reads as an arrival;
//   - on a partial path (destination inside furniture or cut off): the distance to
//     the reachable point closest to it;
//   - with no walkable floor (no NavArea in the scene, or one without a free
//     cell): infinity, with pathPending() false. The agent stays where it is.
//
// The fields are read at every step; a bad value (negative speed, acceleration 0)
// is logged once and replaced by the value in use. Moving the agent's object from
// code puts the agent there: a path under way is searched again from the new spot.
// An agent under a moving parent is taken as moved every frame: keep agents at
// the root or under still parents.
#pragma once

#include "engine/component.h"
#include "engine/math.h"
#include "engine/navigation/grid/nav_walker.h"

namespace engine {

class NavigationSystem;

class NavAgent : public Behaviour {
    ENGINE_COMPONENT(NavAgent)
public:
    NavAgent() = default;

    float speed = 3.5f;         // units per second
    float acceleration = 8.0f;  // units per second squared, also the braking rate
    float angularSpeed = 0;     // degrees per second; 0 turns at once
    float stoppingDistance = 0; // halts this far short of the destination
    bool autoBraking = true;    // slow down to rest on the destination

    // Throws std::invalid_argument for a point that is not finite.
    void setDestination(Vec3 destination);
    // Goes where that object stands now (scene events and buttons bind this).
    void goTo(Object* target);
    Vec3 destination() const { return walker_.destination(); }
    // Forgets the destination: the agent stands, remainingDistance() is 0.
    void resetPath();

    float remainingDistance() const;
    bool pathPending() const { return walker_.pathPending(); }
    bool hasPath() const { return walker_.hasPath(); }
    bool pathPartial() const { return walker_.pathPartial(); }

    // Halts at once, path kept; resume() walks on.
    void stop() { walker_.setStopped(true); }
    void resume() { walker_.setStopped(false); }
    bool isStopped() const { return walker_.isStopped(); }

    // This frame's motion in units per second (0 when frozen or standing).
    Vec3 velocity() const;
    // Heading in degrees about +Y (0 faces +Z), and as a unit vector.
    float yawDegrees() const { return walker_.yawDegrees(); }
    Vec3 facing() const;

    // Puts agent and object somewhere else at once; drops the path.
    void warp(Vec3 position);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class NavigationSystem;

    // One navigation step; scheduler is null when there is no floor to walk.
    // floorVersion counts the system's bakes.
    void advance(float dt, NavScheduler* scheduler, int floorVersion);
    // The floor was baked again: searches under way belong to the old one.
    void floorChanged();
    void applySettings();
    void takeObjectPosition();

    NavWalker walker_;
    NavigationSystem* system_ = nullptr;
    std::size_t slot_ = 0;       // place in the system's list
    bool placed_ = false;        // walker put where the object stands
    bool unroutable_ = false;    // asked for a path with no floor to walk
    bool frozen_ = true;         // last step had no time to move in
    Vec3 written_{};             // the object's position as the agent last left it
    float writtenYaw_ = 0;
    int floorVersion_ = 0;
};

}  // namespace engine
