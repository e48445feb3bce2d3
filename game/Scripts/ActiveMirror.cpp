/*
 * Compares the flags each frame and calls setActive only when they differ, so a target already
 * right is left alone.
 */
#include "Scripts/ActiveMirror.h"

ENGINE_REGISTER(ActiveMirror, engine::Behaviour) {
    c.field("source", &ActiveMirror::source);
    c.field("target", &ActiveMirror::target);
    c.field("opposite", &ActiveMirror::opposite);
}

void ActiveMirror::onFrame() {
    // The inequality flips the flag when opposite is set: an active source then wants an inactive
    // target.
    const bool want = source->activeSelf() != opposite;
    if (target->activeSelf() != want) target->setActive(want);
}
