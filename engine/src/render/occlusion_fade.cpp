/*
 * Fades what stands between the active camera and a target, by handing the RenderWorld a list of
 * points on the target each frame.
 */
#include "engine/render/occlusion_fade.h"

#include <cmath>

#include "engine/render/camera_view.h"
#include "engine/render/render_world.h"
#include "engine/runtime.h"

namespace engine {

ENGINE_REGISTER(OcclusionFade, Behaviour) {
    c.field("target", &OcclusionFade::target);
    c.field("heights", &OcclusionFade::heights);
    c.field("alpha", &OcclusionFade::alpha);
    c.field("fadeSeconds", &OcclusionFade::fadeSeconds);
}

void OcclusionFade::onFrame() {
    Runtime& rt = Runtime::current();
    if (!rt.shown()) return;
    RenderWorld& world = rt.system<RenderWorld>();
    const CameraView* mine = object().get<CameraView>();
    if (!mine || world.activeCamera() != mine) {
        // Clears once, when this camera stops being the active one; doing it every frame would
        // undo the fades of the camera that took over.
        if (fading_) world.clearFades();
        fading_ = false;
        return;
    }
    // With no active target the list stays empty, and fadeBetween then brings everything back step
    // by step.
    points_.clear();
    const Object* seen = target.get();
    if (seen && seen->activeInHierarchy()) {
        const Vec3 feet = seen->position();
        for (float h : heights)
            if (std::isfinite(h)) points_.push_back(feet + Vec3::up() * h);
    }
    // A time of 0 or less fades at once.
    const float step = fadeSeconds > 0 ? rt.unscaledDeltaTime() / fadeSeconds : 1.0f;
    // At 0.1 s a frame and fadeSeconds 0.5 the step is 0.2.
    world.fadeBetween(object().position(), points_, seen, std::isfinite(alpha) ? alpha : 1.0f, step);
    fading_ = true;
}

void OcclusionFade::onDisable() {
    if (fading_) Runtime::current().system<RenderWorld>().clearFades();
    fading_ = false;
}

}  // namespace engine
