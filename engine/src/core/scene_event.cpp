#include "engine/scene_event.h"

#include <string>
#include <vector>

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

Component* findOnlyInstance(const ClassInfo& type, std::size_t& found) {
    found = 0;
    Component* only = nullptr;
    Runtime* rt = Runtime::tryCurrent();
    if (!rt) return nullptr;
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
