/*
 * Starts scale and jump tweens on objects and gives out handles to adjust or stop them. A request
 * is checked, recorded with the object's present state as its start, and passed to the motion
 * system, which does the stepping. A handle looks its record up anew on each call by system, slot
 * and generation, so calls on an ended tween do nothing.
 */
#include "engine/motion/tween.h"

#include <cmath>
#include <string>

#include "engine/anim/motion_comfort.h"
#include "engine/log.h"
#include "engine/motion/motion_system.h"
#include "engine/object.h"
#include "engine/runtime.h"

namespace engine {

float applyEase(Ease ease, float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2 - t);
        // Two mirrored halves that meet at 0.5: 0.25 gives 0.125 and 0.75 gives 0.875.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::InOutSine: return 0.5f - 0.5f * std::cos(kPi * t);
    }
    return t;
}

// The result points into the motion system's tween list, which can move when a tween is added, so
// fetch it for each use and do not keep it.
TweenRecord* Tween::record() const {
    if (generation_ == 0) return nullptr;
    Runtime* rt = Runtime::tryCurrent();
    if (!rt) return nullptr;
    return rt->system<MotionSystem>().tween(system_, index_, generation_);
}

bool Tween::active() const { return record() != nullptr; }

Tween& Tween::loopsYoyo() {
    if (TweenRecord* r = record()) {
        if (r->seconds <= 0) {
            log::error("tween on " + r->target->path() + ": a tween of 0 seconds cannot loop");
        } else if (reducedMotion()) {
            // An endless pulse only catches the eye: with reduced motion the
            // object stays as it was, and no faster pulse takes its place.
            if (r->kind == TweenRecord::Kind::Scale) r->target->setLocalScale(r->from);
            else r->target->setPosition(r->from);
            // Must follow the reset above, because ending the record clears its target.
            Runtime::current().system<MotionSystem>().endTween(*r);
        } else {
            // From here on the tween has no end of its own: it runs until it is stopped or its
            // object is gone.
            r->yoyo = true;
        }
    }
    return *this;
}

Tween& Tween::setEase(Ease ease) {
    // The new curve applies to the progress already made, so a change midway can make the object
    // jump: halfway, Linear stands at 0.5 but InQuad at 0.25.
    if (TweenRecord* r = record()) r->ease = ease;
    return *this;
}

void Tween::stop() {
    if (TweenRecord* r = record()) Runtime::current().system<MotionSystem>().endTween(*r);
}

namespace tween {

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool checkTime(const Object& object, float seconds) {
    if (std::isfinite(seconds) && seconds >= 0) return true;
    log::error("tween on " + object.path() + ": the time must be 0 or more seconds, not " + std::to_string(seconds));
    return false;
}

// A tween of no time takes its end value at once and needs no record. With
// reduced motion every tween is quicker; a loop asked for later is held still.
Tween begin(Object& object, TweenRecord r) {
    // Scaled before the zero test, so a tween shortened to nothing also takes its end value at
    // once.
    r.seconds *= Runtime::current().system<MotionComfort>().tweenScale();
    if (r.seconds <= 0) {
        if (r.kind == TweenRecord::Kind::Scale)
            object.setLocalScale(r.to);
        else
            object.setPosition(r.to);
        return {};
    }
    return Runtime::current().system<MotionSystem>().addTween(r);
}

}  // namespace

Tween scaleTo(Object& object, float target, float seconds) {
    // A destroyed object's tweens end silently; asking for a new one is no different.
    if (object.destroyed()) return {};
    if (!std::isfinite(target)) {
        log::error("tween on " + object.path() + ": the target scale must be a finite number");
        return {};
    }
    if (!checkTime(object, seconds)) return {};
    TweenRecord r;
    r.kind = TweenRecord::Kind::Scale;
    r.target = &object;
    r.from = object.localScale();
    r.to = {target, target, target};
    r.seconds = seconds;
    return begin(object, r);
}

// The time covers all jumps together, and each arc peaks at jumpPower above the straight line.
// With 2 jumps, the first peak comes at an eased progress of 0.25.
Tween jumpTo(Object& object, Vec3 worldTarget, float jumpPower, int jumps, float seconds) {
    if (object.destroyed()) return {};
    if (!finite(worldTarget) || !std::isfinite(jumpPower)) {
        log::error("tween on " + object.path() + ": the jump target and power must be finite numbers");
        return {};
    }
    if (jumps < 1) {
        log::error("tween on " + object.path() + ": a jump tween needs at least 1 jump, not " + std::to_string(jumps));
        return {};
    }
    if (!checkTime(object, seconds)) return {};
    TweenRecord r;
    r.kind = TweenRecord::Kind::Jump;
    r.target = &object;
    // The start is fixed at the call, not at the first step.
    r.from = object.position();
    r.to = worldTarget;
    r.jumpPower = jumpPower;
    r.jumps = jumps;
    r.seconds = seconds;
    return begin(object, r);
}

std::size_t stopAll(Object& object) {
    // With no runtime there are no tweens, so the answer is 0 and not an error.
    Runtime* rt = Runtime::tryCurrent();
    return rt ? rt->system<MotionSystem>().stopTweensOn(object) : 0;
}

std::size_t running() {
    Runtime* rt = Runtime::tryCurrent();
    return rt ? rt->system<MotionSystem>().tweenCount() : 0;
}

}  // namespace tween
}  // namespace engine
