#include "engine/motion/orbit_camera.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/motion/motion_system.h"
#include "engine/object.h"
#include "engine/runtime.h"

namespace engine {

ENGINE_REGISTER(OrbitCamera, Behaviour) {
    c.field("target", &OrbitCamera::target);
    c.field("distance", &OrbitCamera::distance);
    c.field("height", &OrbitCamera::height);
    c.field("speed", &OrbitCamera::speed);
    // Scene events switch the orbit on and off (the camera rigs of the races).
    c.op("SetEnabled", &OrbitCamera::toggle);
}

void OrbitCamera::onEnable() {
    needBearing_ = true;
    reported_ = false;
    Runtime::current().system<MotionSystem>().addCamera(*this);
}

void OrbitCamera::onDisable() { Runtime::current().system<MotionSystem>().removeCamera(*this); }

void OrbitCamera::advance(float dt) {
    Object* t = target.get();
    const char* problem = !t                                              ? "has no target"
                          : !std::isfinite(distance) || distance < 0     ? "needs a distance of 0 or more"
                          : !std::isfinite(height) || !std::isfinite(speed) ? "needs a finite height and speed"
                                                                            : nullptr;
    if (problem) {
        // Once per enabling: the camera stays put rather than filling the log.
        if (!reported_) log::error(Component::whereabouts() + ": " + problem);
        reported_ = true;
        return;
    }

    Vec3 centre = t->position();
    if (needBearing_) {
        // Carry on from where the camera stands, so switching the orbit on is no cut.
        Vec3 off = object().position() - centre;
        if (off.x * off.x + off.z * off.z > 1e-8f) bearing_ = std::atan2(off.x, off.z) * kRadToDeg;
        needBearing_ = false;
    }
    bearing_ = std::fmod(bearing_ + speed * dt, 360.0f);
    if (bearing_ < 0) bearing_ += 360.0f;

    float a = bearing_ * kDegToRad;
    Vec3 at = centre + Vec3{std::sin(a) * distance, height, std::cos(a) * distance};
    object().setPosition(at);

    Vec3 look = centre - at;
    float l = length(look);
    if (l < 1e-6f) return;  // sitting on the target: no way to look at it
    float yaw = std::atan2(look.x, look.z) * kRadToDeg;
    float pitch = -std::asin(std::clamp(look.y / l, -1.0f, 1.0f)) * kRadToDeg;
    // Straight above the target the yaw is undefined: keep facing the bearing's way.
    if (look.x * look.x + look.z * look.z < 1e-10f) yaw = bearing_ + 180.0f;
    object().setRotation(Quat::euler({pitch, yaw, 0}));
}

}  // namespace engine
