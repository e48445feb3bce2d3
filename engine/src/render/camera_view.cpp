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
    return true;
}

Mat4 CameraView::viewMatrix() const {
    // The inverse of the camera's unscaled placement, then z turned round: our
    // forward is +Z, GL looks down -Z.
    const Quat r = object().rotation();
    const Vec3 p = object().position();
    Mat4 v = Mat4::trs({}, r.conjugate(), Vec3::one());
    const Vec3 t = v.transformPoint(-p);
    v.m[3][0] = t.x;
    v.m[3][1] = t.y;
    v.m[3][2] = t.z;
    for (int c = 0; c < 4; ++c) v.m[c][2] = -v.m[c][2];
    return v;
}

Mat4 CameraView::projectionMatrix(float aspect) const {
    if (!std::isfinite(aspect) || !(aspect > 0))
        throw std::invalid_argument("camera: the aspect ratio must be a positive number");
    CameraView defaults;
    const CameraView& s = settingsValid() ? *this : defaults;
    const float f = 1.0f / std::tan(s.fieldOfView * kDegToRad * 0.5f);
    const float n = s.nearPlane, fa = s.farPlane;
    Mat4 m;
    m.m[0][0] = f / aspect;
    m.m[1][1] = f;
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
