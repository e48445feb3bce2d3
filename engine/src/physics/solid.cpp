/*
 * Turns a solid's local box into a rectangle on the x/z floor plane and keeps the solid listed
 * with the physics system while it is enabled. The physics system asks for the rectangle when it
 * gathers boxes, so it follows the object's current matrix. A Vec2 here holds world x and z, so
 * its y is a z.
 */
#include "engine/physics/solid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/object.h"
#include "engine/physics/physics_system.h"

namespace engine {

ENGINE_REGISTER(Solid, Behaviour) {
    c.field("center", &Solid::center);
    c.field("size", &Solid::size);
}

namespace {

bool finite(float v) { return std::isfinite(v); }
bool finite(Vec3 v) { return finite(v.x) && finite(v.y) && finite(v.z); }

}  // namespace

// An upright box keeps its turned rectangle; others get an axis-aligned one that encloses them.
// Empty when the input or result is not finite.
std::optional<FloorBox> floorBoxOf(const Mat4& m, Vec3 center, Vec3 size) {
    if (!finite(center) || !finite(size)) return std::nullopt;
    const Vec3 ax{m.m[0][0], m.m[0][1], m.m[0][2]};
    const Vec3 az{m.m[2][0], m.m[2][1], m.m[2][2]};
    const float lx = length(ax), lz = length(az);
    const Vec3 mid = m.transformPoint(center);
    FloorBox out;
    out.center = {mid.x, mid.z};
    // Upright: the box's own x and z lie flat and square to each other, so its
    // footprint is the box turned about the vertical.
    const float tol = 1e-4f;
    // Tolerances grow with the column lengths, so scale does not affect the verdict. Requiring
    // positive lengths also guards the divisions below; a box flattened in x or z takes the other
    // branch.
    const bool upright = lx > 0 && lz > 0 && std::fabs(ax.y) <= tol * lx && std::fabs(az.y) <= tol * lz &&
                         std::fabs(ax.x * az.x + ax.z * az.z) <= tol * lx * lz;
    if (upright) {
        out.axis = {ax.x / lx, ax.z / lx};
        // Size 2 under scale 3 gives a half width of 3; a negative size counts as positive.
        out.half = {0.5f * std::fabs(size.x) * lx, 0.5f * std::fabs(size.z) * lz};
    } else {
        // Leaning or sheared: the rectangle around every corner's shadow.
        constexpr float kInf = std::numeric_limits<float>::infinity();
        float minX = kInf, maxX = -kInf, minZ = kInf, maxZ = -kInf;
        for (float sx : {-0.5f, 0.5f})
            for (float sy : {-0.5f, 0.5f})
                for (float sz : {-0.5f, 0.5f}) {
                    const Vec3 p = m.transformPoint(center + Vec3{sx * size.x, sy * size.y, sz * size.z});
                    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                    minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
                }
        out.center = {(minX + maxX) * 0.5f, (minZ + maxZ) * 0.5f};
        out.axis = {1, 0};
        out.half = {(maxX - minX) * 0.5f, (maxZ - minZ) * 0.5f};
    }
    // Catches a bad matrix or an overflow. NaN corners never replace the infinite starting bounds,
    // and those add up to NaN here.
    if (!finite(out.center.x) || !finite(out.center.y) || !finite(out.half.x) || !finite(out.half.y) ||
        !finite(out.axis.x) || !finite(out.axis.y))
        return std::nullopt;
    return out;
}

std::optional<FloorBox> Solid::floorBox() const { return floorBoxOf(object().worldMatrix(), center, size); }

void Solid::onEnable() { Runtime::current().system<PhysicsSystem>().addSolid(*this); }
void Solid::onDisable() { Runtime::current().system<PhysicsSystem>().removeSolid(*this); }

}  // namespace engine
