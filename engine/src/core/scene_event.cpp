#include "engine/scene_event.h"

#include "engine/log.h"
#include "engine/object.h"
#include "engine/runtime.h"

namespace engine {

// The object operations live in a class of their own, outside the component
// tree: the loader binds them to objects, not components.
const ClassInfo& objectOperations() {
    static const ClassInfo& info = detail::defineClass("Object", nullptr, [](ClassInfo& i) {
        ClassBuilder<Object> c(i);
        c.op("SetActive", &Object::setActive);
    });
    return info;
}

[[maybe_unused]] static const ClassInfo& objectOperationsRegistered = objectOperations();

void invokeOperation(Handled& target, const OpInfo& op, const Value& arg) { op.invoke(target, arg); }

void SceneEvent::invoke() const {
    // A copy: a handler may reconfigure the event it was called from.
    auto bindings = bindings_;
    for (const auto& b : bindings) {
        Handled* target = b.target.get();
        if (!target) {
            log::error("missing reference: the target of " + (b.type ? b.type->name() : std::string("?")) + "." +
                       (b.op ? b.op->name : std::string("?")) + " no longer exists");
            continue;
        }
        if (auto* component = dynamic_cast<Component*>(target)) {
            Runtime::current().guarded(*component, b.op->name.c_str(), [&] { b.op->invoke(*target, b.arg); });
        } else {
            try {
                b.op->invoke(*target, b.arg);
            } catch (const std::exception& e) {
                log::error(std::string(e.what()) + " (in Object." + b.op->name + ")");
            }
        }
    }
}

}  // namespace engine
