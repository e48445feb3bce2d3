/*
 * Passes a number to the scene's bindings first, then to listeners added in code.
 */
#include "engine/ui/float_event.h"

#include <algorithm>

#include "engine/component.h"
#include "engine/runtime.h"

namespace engine {

void FloatEvent::listen(Component& owner, Listener listener) {
    listeners_.push_back({Ref<Component>(&owner), std::move(listener)});
}

void FloatEvent::invoke(float value) {
    SceneEvent call;
    for (const auto& b : bindings.bindings()) {
        SceneEvent::Binding passed = b;
        // Other operations keep the argument stored in their binding.
        if (b.op && b.op->arg == ArgType::Float) passed.arg = value;
        call.add(std::move(passed));
    }
    call.invoke();

    // A copy: a listener may add or clear listeners of this event.
    auto listeners = listeners_;
    for (const auto& l : listeners) {
        // Checked per call, since an earlier listener may have destroyed this owner.
        Component* owner = l.owner.get();
        if (!owner) continue;
        Runtime::current().guarded(*owner, "a value listener", [&] { l.call(value); });
    }
    std::erase_if(listeners_, [](const Entry& e) { return !e.owner; });
}

}  // namespace engine
