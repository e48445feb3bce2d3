// Keeps the one a camera follows in sight: on the camera's object, whatever stands
// between the camera and `target` (walls, tall furniture, an open door) fades to
// `alpha` over `fadeSeconds`, and comes back whole once it no longer does. What
// stands between is found with a few segments from the camera to points above the
// target's feet (`heights`, in units up from its position) against the boxes of
// every shape's parts; the target's own shapes never fade.
//
// Only the picture changes: headless (Runtime::shown() false) it does nothing, and
// no rule of a game may depend on it. It works only while its object's camera is
// the one drawn (another camera taking over, or the fade disabled, brings every
// shape back whole at once). It runs on real time, so a paused game still clears.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"

namespace engine {

class OcclusionFade : public Behaviour {
    ENGINE_COMPONENT(OcclusionFade)
public:
    OcclusionFade() = default;

    Ref<Object> target;
    std::vector<float> heights{0.3f, 1.0f, 1.7f};
    float alpha = 0.3f;
    float fadeSeconds = 0.2f;

    void onFrame() override;
    void onDisable() override;

private:
    bool fading_ = false;  // shapes may be faded by this camera
    std::vector<Vec3> points_;
};

}  // namespace engine
