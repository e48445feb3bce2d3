#include "engine/scene_event.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/tree_changes.h"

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

namespace {

// The last answer for each class, kept while the loaded scenes hold the same
// components: the driver's calls and the "*" bindings of buttons ask for the
// same few classes again and again, and each walk visits every object.
struct OnlyInstance {
    const Runtime* runtime = nullptr;
    std::uint64_t changes = 0;
    std::size_t found = 0;
    Ref<Component> only;
};

std::unordered_map<const ClassInfo*, OnlyInstance>& onlyInstances() {
    static std::unordered_map<const ClassInfo*, OnlyInstance> kept;
    return kept;
}

Component* walkForOnlyInstance(Runtime* rt, const ClassInfo& type, std::size_t& found) {
    Component* only = nullptr;
    for (Scene* scene : {rt->activeScene(), &rt->persistentScene()}) {
        if (!scene) continue;
        // A list of objects still to visit in place of recursion: a scene's
        // depth is its author's, not ours.
        std::vector<Object*> todo;
        for (std::size_t i = 0; i < scene->rootCount(); ++i) todo.push_back(scene->root(i));
        while (!todo.empty()) {
            Object* o = todo.back();
            todo.pop_back();
            for (std::size_t i = 0; i < o->componentCount(); ++i) {
                Component* c = o->component(i);
                if (c && c->alive() && c->classInfo().isA(type)) {
                    ++found;
                    only = c;
                }
            }
            for (std::size_t i = 0; i < o->childCount(); ++i) todo.push_back(o->child(i));
        }
    }
    return found == 1 ? only : nullptr;
}

}  // namespace

Component* findOnlyInstance(const ClassInfo& type, std::size_t& found) {
    found = 0;
    Runtime* rt = Runtime::tryCurrent();
    if (!rt) return nullptr;
    OnlyInstance& kept = onlyInstances()[&type];
    if (kept.runtime == rt && kept.changes == detail::treeChanges) {
        found = kept.found;
        return kept.only.get();
    }
    Component* only = walkForOnlyInstance(rt, type, found);
    kept = {rt, detail::treeChanges, found, Ref<Component>(only)};
    return only;
}

namespace {

// The target of a "*" binding, or nullptr after one line the first time this
// binding finds none or several.
Handled* anyInstanceTarget(const SceneEvent::Binding& b) {
    std::size_t found = 0;
    Component* c = findOnlyInstance(*b.type, found);
    if (!c && !(b.toldMissing && *b.toldMissing)) {
        if (b.toldMissing) *b.toldMissing = true;
        log::error((found == 0 ? "no " : std::to_string(found) + " ") + b.type->name() +
                   (found == 0 ? " is loaded" : " are loaded") + " for " + b.type->name() + "." + b.op->name +
                   " on *: the call is skipped (said once)");
    }
    return c;
}

}  // namespace

void SceneEvent::invoke() const {
    // A copy: a handler may reconfigure the event it was called from.
    auto bindings = bindings_;
    for (const auto& b : bindings) {
        Handled* target = b.anyInstance ? anyInstanceTarget(b) : b.target.get();
        if (b.anyInstance && !target) continue;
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
