// A scene event: a list of operation calls configured on a scene object (a
// button's click, a finish volume's reached event) and invoked by code.
#pragma once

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

// Invokes an operation on a target (a component of op's class, or an object for
// objectOperations()). Errors propagate to the caller.
void invokeOperation(Handled& target, const OpInfo& op, const Value& arg);

}  // namespace engine
