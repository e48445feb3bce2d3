#include "Ads/Rotate.h"

#include <cmath>

#include "engine/object.h"
#include "engine/time.h"

ENGINE_REGISTER(Rotate, engine::Behaviour) {
    c.field("X", &Rotate::X);
    c.field("Y", &Rotate::Y);
    c.field("Z", &Rotate::Z);
}

void Rotate::onFrame() {
    float dt = engine::time::delta();
    if (dt == 0) return;
    engine::Object& o = object();
    // Applied on the right: the turn is about the object's own axes.
    engine::Quat q = o.localRotation() * engine::Quat::euler({X * dt, Y * dt, Z * dt});
    // Renormalised every frame: a spin that runs for the whole session would
    // otherwise drift off unit length and start to scale the object.
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    o.setLocalRotation({q.x / n, q.y / n, q.z / n, q.w / n});
}
