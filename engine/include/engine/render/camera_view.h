// A point of view to draw the scene from: the object's position and rotation,
// looking along the object's forward (+Z) with its up (+Y) on top, through a
// perspective of `fieldOfView` degrees (vertical) between the near and far planes.
//
// The active camera is the live one (enabled, on an active object) with the
// highest priority; among equals, the one that became live last, so showing a
// cutscene camera hands it the screen without touching the others.
//
// A camera that frames something wide (the whole house from above) names its
// width: on a screen too narrow to show `keepWidth` across at `keepDistance`
// ahead at its field of view (a phone held upright), it backs away along its
// view until that width fits, so nothing at the sides is cut off.
//
// The world is left-handed: forward +Z, right +X, up +Y. Matrices follow GL:
// the view matrix maps the camera's forward onto -Z, the projection maps the
// visible volume into clip space (-w..w on every axis).
#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class RenderWorld;

class CameraView : public Behaviour {
    ENGINE_COMPONENT(CameraView)
public:
    CameraView() = default;

    float fieldOfView = 60;  // degrees, top to bottom
    float nearPlane = 0.1f;
    float farPlane = 500;
    Color clearColor{0, 0, 0, 1};
    int priority = 0;
    float keepWidth = 0;      // metres across to keep in sight; 0 keeps the camera where it stands
    float keepDistance = 10;  // metres ahead at which keepWidth is measured

    // True when the numbers make a perspective (0 < fieldOfView < 180,
    // 0 < nearPlane < farPlane, keepWidth and keepDistance not negative, all
    // finite); otherwise the reason in *why.
    bool settingsValid(std::string* why = nullptr) const;

    // World to camera space; the object's scale does not stretch the view.
    Mat4 viewMatrix() const;
    // The same from where the camera draws on a viewport of width / height =
    // aspect: backed away when keepWidth does not fit there.
    Mat4 viewMatrix(float aspect) const;
    Vec3 viewPosition(float aspect) const;
    // Camera to clip space for a viewport of width / height = aspect. Settings that
    // make no perspective are replaced by the defaults (RenderWorld logs them).
    // Throws std::invalid_argument for an aspect that is not a positive number.
    Mat4 projectionMatrix(float aspect) const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class RenderWorld;
    RenderWorld* world_ = nullptr;
    std::uint64_t liveSince_ = 0;  // the render world's count when it became live
    bool reported_ = false;
};

}  // namespace engine
