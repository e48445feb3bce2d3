// Keeps one object's active flag in step with another's, or opposite to it: a
// look that belongs to a state some rule shows by switching an object (the
// quality button's overlay) follows that state without the rule knowing it.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"

class ActiveMirror : public engine::Behaviour {
    ENGINE_COMPONENT(ActiveMirror)
public:
    ActiveMirror() = default;

    engine::Ref<engine::Object> source;
    engine::Ref<engine::Object> target;
    bool opposite = false;

    void onFrame() override;
};
