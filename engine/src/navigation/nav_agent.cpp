#include "engine/navigation/nav_agent.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/log.h"
#include "engine/navigation/navigation_system.h"
#include "engine/object.h"

namespace engine {

ENGINE_REGISTER(NavAgent, Behaviour) {
    c.field("speed", &NavAgent::speed);
    c.field("acceleration", &NavAgent::acceleration);
    c.field("angularSpeed", &NavAgent::angularSpeed);
    c.field("stoppingDistance", &NavAgent::stoppingDistance);
    c.field("autoBraking", &NavAgent::autoBraking);
    c.op("goTo", &NavAgent::goTo);
    c.op("stop", &NavAgent::stop);
    c.op("resume", &NavAgent::resume);
    c.op("resetPath", &NavAgent::resetPath);
}

void NavAgent::setDestination(Vec3 destination) {
    walker_.setDestination(destination);
    unroutable_ = false;
}

void NavAgent::goTo(Object* target) {
    if (!target) throw std::invalid_argument(Component::whereabouts() + ": goTo needs an object to walk to");
    setDestination(target->position());
}

void NavAgent::resetPath() {
    walker_.resetPath();
    unroutable_ = false;
}

float NavAgent::remainingDistance() const {
    return unroutable_ ? std::numeric_limits<float>::infinity() : walker_.remainingDistance();
}

Vec3 NavAgent::velocity() const { return frozen_ || !isActiveAndEnabled() ? Vec3{} : walker_.velocity(); }

Vec3 NavAgent::facing() const {
    const float yaw = walker_.yawDegrees() * kDegToRad;
    return {std::sin(yaw), 0, std::cos(yaw)};
}

void NavAgent::warp(Vec3 position) {
    walker_.warp(position);  // throws for a point that is not finite, before anything moves
    unroutable_ = false;
    object().setPosition(position);
    written_ = object().position();
    placed_ = true;
}

void NavAgent::onEnable() {
    if (!placed_) {
        // Where the scene put it, facing the way its object faces.
        walker_.warp(object().position());
        walker_.setYawDegrees(object().eulerAngles().y);
        written_ = object().position();
        writtenYaw_ = walker_.yawDegrees();
        placed_ = true;
    }
    system_ = &Runtime::current().system<NavigationSystem>();
    system_->addAgent(*this);
}

void NavAgent::onDisable() {
    frozen_ = true;
    if (system_) system_->removeAgent(*this);
    system_ = nullptr;
}

void NavAgent::onDestroy() {
    // Let go of a search under way now: the scheduler drops requests nobody holds.
    walker_.resetPath();
}

void NavAgent::applySettings() {
    // Bad values from a scene file or from code are refused once, loudly, and the
    // field shows the value the agent keeps walking with.
    auto apply = [this](float& field, float current, void (NavWalker::*set)(float)) {
        if (field == current) return;
        try {
            (walker_.*set)(field);
        } catch (const std::invalid_argument& e) {
            log::error(Component::whereabouts() + ": " + e.what() + "; keeping " + std::to_string(current));
            field = current;
        }
    };
    apply(speed, walker_.speed(), &NavWalker::setSpeed);
    apply(acceleration, walker_.acceleration(), &NavWalker::setAcceleration);
    apply(angularSpeed, walker_.angularSpeed(), &NavWalker::setAngularSpeed);
    apply(stoppingDistance, walker_.stoppingDistance(), &NavWalker::setStoppingDistance);
    walker_.setAutoBraking(autoBraking);
}

void NavAgent::takeObjectPosition() {
    Vec3 p = object().position();
    if (p == written_) return;
    if (p.x == written_.x && p.z == written_.z) {
        // Only the height changed (a bob, a step up): the height is not ours.
        written_.y = p.y;
        return;
    }
    // Moved by somebody else (placed by a level script, say): walk on from there.
    const bool hadRoute = walker_.pathPending() || walker_.hasPath();
    const Vec3 goal = walker_.destination();
    walker_.warp(p);
    if (hadRoute) walker_.setDestination(goal);
    written_ = p;
}

void NavAgent::floorChanged() {
    if (walker_.pathPending() || walker_.hasPath() || unroutable_) {
        walker_.setDestination(walker_.destination());
        unroutable_ = false;
    }
}

void NavAgent::advance(float dt, NavScheduler* scheduler, int floorVersion) {
    applySettings();
    takeObjectPosition();
    if (floorVersion != floorVersion_) {
        // Also for an agent that was disabled while the floor was baked again.
        floorVersion_ = floorVersion;
        floorChanged();
    }
    frozen_ = dt <= 0;
    if (!scheduler) {
        if (walker_.pathPending()) {
            walker_.resetPath();
            unroutable_ = true;
        }
        frozen_ = true;
        return;
    }
    walker_.update(dt, *scheduler);
    Object& o = object();
    const Vec3 p = walker_.position();
    if (p.x != written_.x || p.z != written_.z) {
        o.setPosition({p.x, written_.y, p.z});
        // Read back: with a parent the round trip may round, and the next step
        // must not take that for a move from outside.
        written_ = o.position();
    }
    if (walker_.yawDegrees() != writtenYaw_) {
        writtenYaw_ = walker_.yawDegrees();
        o.setRotation(Quat::euler({0, writtenYaw_, 0}));
    }
}

}  // namespace engine
