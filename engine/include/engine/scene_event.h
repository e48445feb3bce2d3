// A scene event: a list of operation calls configured on a scene object (a
// button's click, a finish volume's reached event) and invoked by code.
#pragma once

#include <memory>
#include <vector>

#include "engine/class_info.h"
#include "engine/handle.h"
#include "engine/value.h"

namespace engine {

class SceneEvent {
public:
    struct Binding {
        Ref<Handled> target;          // a component, or an object for the object operations
        const ClassInfo* type = nullptr;
        const OpInfo* op = nullptr;
        Value arg;
        // Written "on": "*": the target is the one live instance of `type` in
        // the loaded scenes (the active and the persistent one), looked up each
        // time the event fires. That is how a panel of one scene reaches a
        // component that survives scene loads. With none or several such
        // instances the binding does nothing; it says so once.
        bool anyInstance = false;
        // Shared by the copies an invocation makes, so that "once" holds.
        std::shared_ptr<bool> toldMissing{};
    };

    // Calls every binding in order. A target that no longer exists, or an error
    // inside one call, is logged; the remaining bindings still run.
    void invoke() const;

    void add(Binding binding) { bindings_.push_back(std::move(binding)); }
    void clear() { bindings_.clear(); }
    const std::vector<Binding>& bindings() const { return bindings_; }
    bool empty() const { return bindings_.empty(); }

private:
    std::vector<Binding> bindings_;
};

// The pseudo-class "Object": operations every object has, for scene events
// (for example a button that shows a panel with Object.SetActive true).
const ClassInfo& objectOperations();

// The one live component of `type` (or of a class derived from it) in the
// loaded scenes, inactive objects included; nullptr when there is none or
// more than one, with `found` set to how many there are.
Component* findOnlyInstance(const ClassInfo& type, std::size_t& found);

// Invokes an operation on a target (a component of op's class, or an object for
// objectOperations()). Errors propagate to the caller.
void invokeOperation(Handled& target, const OpInfo& op, const Value& arg);

}  // namespace engine
