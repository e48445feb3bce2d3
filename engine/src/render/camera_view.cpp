/*
 * Turns an object's placement and lens settings into view and projection matrices, with an
 * optional step back that keeps a wanted width in sight on narrow screens. The view takes its
 * position from viewPosition when an aspect is given, and from the object itself otherwise.
 * Settings that fail settingsValid do not stop a frame: the position stays put and the projection
 * uses default values. From enable to disable the camera is registered with RenderWorld.
 */
#include "engine/render/camera_view.h"

#include <cmath>
#include <stdexcept>

#include "engine/object.h"
#include "engine/render/render_world.h"

namespace engine {

ENGINE_REGISTER(CameraView, Behaviour) {
    c.field("fieldOfView", &CameraView::fieldOfView);
    c.field("nearPlane", &CameraView::nearPlane);
    c.field("farPlane", &CameraView::farPlane);
    c.field("clearColor", &CameraView::clearColor);
    c.field("priority", &CameraView::priority);
    c.field("keepWidth", &CameraView::keepWidth);
    c.field("keepDistance", &CameraView::keepDistance);
}

bool CameraView::settingsValid(std::string* why) const {
    auto fail = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (!std::isfinite(fieldOfView) || !(fieldOfView > 0) || !(fieldOfView < 180))
        return fail("fieldOfView must lie between 0 and 180 degrees");
    if (!std::isfinite(nearPlane) || !(nearPlane > 0)) return fail("nearPlane must be above 0");
    if (!std::isfinite(farPlane) || !(farPlane > nearPlane)) return fail("farPlane must be beyond nearPlane");
    if (!std::isfinite(keepWidth) || !(keepWidth >= 0)) return fail("keepWidth must be 0 or more");
    if (!std::isfinite(keepDistance) || !(keepDistance >= 0)) return fail("keepDistance must be 0 or more");
    return true;
}

namespace {

// The inverse of the camera's unscaled placement, then z turned round: our
// forward is +Z, GL looks down -Z.
Mat4 viewFrom(Vec3 p, Quat r) {
    // The conjugate is the inverse only for a unit rotation. An unrotated camera at (0, 0, -5)
    // gives t.z = 5, which the sign flip turns into -5, ahead of a GL eye. The flip comes last
    // because it must negate the translation too.
    Mat4 v = Mat4::trs({}, r.conjugate(), Vec3::one());
    const Vec3 t = v.transformPoint(-p);
    v.m[3][0] = t.x;
    v.m[3][1] = t.y;
    v.m[3][2] = t.z;
    for (int c = 0; c < 4; ++c) v.m[c][2] = -v.m[c][2];
    return v;
}

void requireAspect(float aspect) {
    if (!std::isfinite(aspect) || !(aspect > 0))
        throw std::invalid_argument("camera: the aspect ratio must be a positive number");
}

}  // namespace

Mat4 CameraView::viewMatrix() const { return viewFrom(object().position(), object().rotation()); }

Mat4 CameraView::viewMatrix(float aspect) const { return viewFrom(viewPosition(aspect), object().rotation()); }

Vec3 CameraView::viewPosition(float aspect) const {
    requireAspect(aspect);
    const Vec3 p = object().position();
    if (!settingsValid() || !(keepWidth > 0)) return p;
    // Half the width in sight at distance d is d * tan(fov / 2) * aspect.
    const float halfTan = std::tan(fieldOfView * kDegToRad * 0.5f) * aspect;
    // With a 90 degree field, aspect 0.5 and keepWidth 4, needed is 4, so a keepDistance of 3
    // moves the eye back by 1. At aspect 1 needed is 2 and the eye stays.
    const float needed = keepWidth * 0.5f / halfTan;
    if (!(needed > keepDistance) || !std::isfinite(needed)) return p;
    return p - object().forward() * (needed - keepDistance);
}

Mat4 CameraView::projectionMatrix(float aspect) const {
    requireAspect(aspect);
    CameraView defaults;
    const CameraView& s = settingsValid() ? *this : defaults;
    const float f = 1.0f / std::tan(s.fieldOfView * kDegToRad * 0.5f);
    const float n = s.nearPlane, fa = s.farPlane;
    Mat4 m;
    m.m[0][0] = f / aspect;
    m.m[1][1] = f;
    // Depth runs from -1 at the near plane to 1 at the far one: n = 1 and fa = 3 give -2 here and
    // -3 below, so z = -3 becomes 3 over w = 3.
    m.m[2][2] = (fa + n) / (n - fa);
    m.m[2][3] = -1;
    m.m[3][2] = 2 * fa * n / (n - fa);
    m.m[3][3] = 0;
    return m;
}

void CameraView::onEnable() {
    world_ = &Runtime::current().system<RenderWorld>();
    world_->addCamera(*this);
}

void CameraView::onDisable() {
    if (world_) world_->removeCamera(*this);
    world_ = nullptr;
}

}  // namespace engine
