#include "engine/render/blink.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/motion_comfort.h"
#include "engine/object.h"
#include "engine/runtime.h"

namespace engine {

ENGINE_REGISTER(Blink, Behaviour) {
    c.field("onSeconds", &Blink::onSeconds);
    c.field("offSeconds", &Blink::offSeconds);
    c.field("scaledTime", &Blink::scaledTime);
}

bool Blink::shownAt(double seconds) const {
    const double on = std::isfinite(onSeconds) ? std::max(0.0f, onSeconds) : 0.0;
    const double off = std::isfinite(offSeconds) ? std::max(0.0f, offSeconds) : 0.0;
    if (!(on + off > 0) || off <= 0) return true;
    // Never more than a few flashes a second, whatever the scene asks for: the
    // whole period is stretched, keeping its share of light and dark.
    const double fastest = 1.0 / MotionComfort::kMaxFlashesPerSecond;
    const double stretch = on + off < fastest ? fastest / (on + off) : 1.0;
    return std::fmod(seconds, (on + off) * stretch) < on * stretch;
}

void Blink::show(bool shown) {
    shown_ = shown;
    Object& o = object();
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (Object* c = o.child(i)) c->setActive(shown);
}

void Blink::onEnable() {
    elapsed_ = 0;
    show(true);
}

void Blink::onFrame() {
    Runtime& rt = Runtime::current();
    elapsed_ += scaledTime ? rt.deltaTime() : rt.unscaledDeltaTime();
    // With reduced motion the light stays lit: what it marks is still shown.
    if (reducedMotion()) {
        if (!shown_) show(true);
        return;
    }
    // Only a change touches the children: showing an object runs its callbacks.
    if (bool shown = shownAt(elapsed_); shown != shown_) show(shown);
}

}  // namespace engine
