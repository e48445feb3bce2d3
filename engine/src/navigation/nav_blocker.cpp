#include "engine/navigation/nav_blocker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/navigation/navigation_system.h"
#include "engine/object.h"
#include "engine/physics/physics_system.h"

namespace engine {

ENGINE_REGISTER(NavBlocker, Behaviour) {
    c.field("center", &NavBlocker::center);
    c.field("size", &NavBlocker::size);
}

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

std::optional<NavObstacle> NavBlocker::footprint(std::string* why) const {
    if (!finite(center) || !finite(size) || size.x < 0 || size.y < 0 || size.z < 0) {
        if (why) *why = "a blocker needs a finite centre and a size of 0 or more on every axis";
        return std::nullopt;
    }
    const Mat4& m = object().worldMatrix();
    const Vec3 ax{m.m[0][0], m.m[0][1], m.m[0][2]};
    const Vec3 az{m.m[2][0], m.m[2][1], m.m[2][2]};
    const float lx = length(ax), lz = length(az);
    NavObstacle out;
    out.center = m.transformPoint(center);
    // Upright: the box's own x and z axes lie flat and square to each other, so its
    // shadow is the box turned about the vertical.
    const float tol = 1e-4f;
    const bool upright = std::abs(ax.y) <= tol * lx && std::abs(az.y) <= tol * lz &&
                         std::abs(ax.x * az.x + ax.z * az.z) <= tol * lx * lz && lx > 0 && lz > 0;
    if (upright) {
        out.halfExtents = {0.5f * size.x * lx, 0.5f * size.y, 0.5f * size.z * lz};
        // The turn that carries +Z onto the box's z axis, as Quat::euler({0, yaw, 0}).
        out.yawDegrees = std::atan2(az.x, az.z) * kRadToDeg;
    } else {
        // Tilted or sheared: block the rectangle around every corner's shadow.
        float minX = kInf, maxX = -kInf, minZ = kInf, maxZ = -kInf;
        for (float sx : {-0.5f, 0.5f})
            for (float sy : {-0.5f, 0.5f})
                for (float sz : {-0.5f, 0.5f}) {
                    Vec3 p = m.transformPoint(center + Vec3{sx * size.x, sy * size.y, sz * size.z});
                    minX = std::min(minX, p.x);
                    maxX = std::max(maxX, p.x);
                    minZ = std::min(minZ, p.z);
                    maxZ = std::max(maxZ, p.z);
                }
        out.center = {(minX + maxX) * 0.5f, out.center.y, (minZ + maxZ) * 0.5f};
        out.halfExtents = {(maxX - minX) * 0.5f, 0.5f * size.y, (maxZ - minZ) * 0.5f};
        out.yawDegrees = 0;
    }
    if (!finite(out.center) || !finite(out.halfExtents) || !std::isfinite(out.yawDegrees)) {
        if (why) *why = "the blocker's transform is not finite";
        return std::nullopt;
    }
    return out;
}

std::optional<FloorBox> NavBlocker::floorBox() const {
    const std::optional<NavObstacle> at = footprint();
    if (!at) return std::nullopt;
    // The obstacle's yaw turns +Z onto the box's z; its x goes the same way.
    const float yaw = at->yawDegrees * kDegToRad;
    return FloorBox{{at->center.x, at->center.z}, {std::cos(yaw), -std::sin(yaw)}, {at->halfExtents.x, at->halfExtents.z}};
}

void NavBlocker::onEnable() {
    system_ = &Runtime::current().system<NavigationSystem>();
    system_->addBlocker(*this);
    Runtime::current().system<PhysicsSystem>().addSolid(*this);
}

void NavBlocker::onDisable() {
    if (system_) system_->removeBlocker(*this);
    system_ = nullptr;
    Runtime::current().system<PhysicsSystem>().removeSolid(*this);
}

}  // namespace engine
