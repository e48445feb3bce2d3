// Building objects from descriptions: each object with its components and
// their fields, then every reference of the load resolved by path (objects,
// components, the targets and arguments of scene events) and every template it
// names checked.
#include "scene/scene_build.h"

#include <cstdint>
#include <memory>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/scene_event.h"
#include "engine/template.h"

namespace engine::scene {

// ---------------------------------------------------------------------------
// Objects.

namespace {

// Most objects are written without a rotation: their quaternion is the
// identity that Quat::euler works out from three sines and cosines of zero,
// bit for bit (a -0 is left to Quat::euler, whose result keeps its sign).
bool unturned(Vec3 degrees) {
    return floatBits(degrees.x) == 0 && floatBits(degrees.y) == 0 && floatBits(degrees.z) == 0;
}

}  // namespace

// Builds the object, reads its components, then recurses into the children. References are only
// queued on the way, because their targets may not exist yet; resolveAll has to follow once the
// whole tree stands. A bad field throws, and the unfinished object goes with its unique_ptr.
std::unique_ptr<Object> SceneBuild::build(const NodeDesc& desc, Object* base) {
    auto object = ObjectFactory::make(desc.name);
    // The object's path is spelt out only for an error or a reference kept
    // for later: most of the thousands of objects of a level need neither.
    namePath_.push_back(&desc.name);
    // Building a child overwrites this and nothing puts it back. That works because all fields of
    // this object are read before its first child is built.
    current_.object = object.get();
    ObjectFactory::setActiveSelf(*object, desc.active);
    object->setTag(desc.tag);
    object->setLocalPosition(desc.position);
    object->setLocalRotation(unturned(desc.rotation) ? Quat::identity() : Quat::euler(desc.rotation));
    object->setLocalScale(desc.scale);
    // A prefab root becomes the base for itself and everything below it, until a nested prefab
    // root replaces it for its own branch.
    Object* myBase = desc.prefabRoot ? object.get() : base;
    for (const auto& c : desc.components) {
        Component* component = object->addComponent(*c.type);
        // Only noted here; applyDisabled switches them off later.
        if (auto* b = component->asBehaviour(); b && !c.enabled) disabled_.push_back(b);
        for (const auto& f : c.fields) {
            KeptField* kept = f.kept.get();
            // A description can be built many times. Once a field's value has been kept, later
            // builds copy it in and skip the JSON.
            if (kept && kept->value) {
                f.info->restore(component, kept->value.get());
                continue;
            }
            current_.file = f.file;
            current_.type = c.type;
            current_.fieldName = &f.info->name;
            current_.base = myBase;
            JsonSource source(f.value);
            // Every resolve function raises this count, so comparing it after the read tells
            // whether the field held any reference.
            const std::size_t resolvesBefore = resolves_;
            try {
                f.info->read(component, source, *this);
            } catch (FieldError& e) {
                // e.where narrows the place within the field, such as [1] for the second binding
                // of an event.
                throw SceneError(*f.file, currentPath(), current_.field() + e.where, e.what());
            }
            // Decided once, on the first successful read. A field with references is not kept,
            // since the kept value would lack the targets that each build has to look up for
            // itself.
            if (kept && !kept->decided) {
                kept->decided = true;
                // Kept only when it named nothing that each build resolves anew.
                if (resolves_ == resolvesBefore && f.info->canKeep()) kept->value = f.info->keep(component);
            }
        }
    }
    ObjectFactory::reserveChildren(*object, desc.children.size());
    for (const auto& child : desc.children) ObjectFactory::addChild(*object, build(child, myBase));
    namePath_.pop_back();
    return object;
}

// Walks up the parents and joins the names from the root down. By the time pending references are
// resolved the tree is joined up and namePath_ no longer describes the object.
std::string SceneBuild::PendingContext::objectPath() const {
    std::vector<const Object*> chain;
    for (const Object* o = reading.object; o; o = o->parent()) chain.push_back(o);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->name();
    }
    return path;
}

// Uses the stack of names because an object under construction has no parent yet: build adds a
// child only after it is finished.
std::string SceneBuild::currentPath() const {
    std::string path;
    for (const std::string* name : namePath_) {
        if (!path.empty()) path += '/';
        path += *name;
    }
    return path;
}

// ---------------------------------------------------------------------------
// References, resolved once every object exists.

void SceneBuild::resolveObject(const FieldSource& path, Ref<Object>& out) {
    ++resolves_;
    // The JSON and out are held by address, so both must stay where they are until resolveAll has
    // run.
    pending_.push_back({PendingContext(current_), jsonOf(path), [&out](Object* o) { out = Ref<Object>(o); }});
}

// A null path assigns null. An object that lacks the wanted component is an error, thrown when the
// reference is resolved and reported with the place saved here.
void SceneBuild::resolveComponent(const FieldSource& path, const ClassInfo& wanted,
                                  std::function<void(Component*)> assign) {
    ++resolves_;
    pending_.push_back({PendingContext(current_), jsonOf(path),
                        [&wanted, assign = std::move(assign)](Object* o) {
                            if (!o) {
                                assign(nullptr);
                                return;
                            }
                            Component* c = o->getComponent(wanted);
                            if (!c) throw FieldError(o->name() + " has no " + wanted.name() + " component");
                            assign(c);
                        }});
}

// The name is stored at once and null gives an empty Template; only the check that the library
// accepts it waits for resolveAll.
void SceneBuild::resolveTemplate(const FieldSource& name, Template& out) {
    ++resolves_;
    const Json& j = *jsonOf(name);
    if (j.IsNull()) {
        out = Template();
        return;
    }
    if (!j.IsString() || !plainName(stringOf(j))) throw FieldError("expected a template name");
    std::string n = stringOf(j);
    templates_.push_back({PendingContext(current_), n});
    out = Template(n);
}

// Checks the form, class, operation and argument of every binding right away, and queues just the
// object paths. passed is the type of value the event itself hands over, if it has one.
void SceneBuild::resolveEventPassing(const FieldSource& bindings, SceneEvent& out, std::optional<ArgType> passed) {
    ++resolves_;
    const Json& list = *jsonOf(bindings);
    // Reading replaces the bindings the event had before instead of adding to them.
    out.clear();
    if (!list.IsArray()) throw FieldError("expected a list of { \"on\": PATH, \"call\": \"Class.Operation\" }");
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        const Json& b = list[i];
        std::string where = "[" + std::to_string(i) + "]";
        const Json* on = b.IsObject() ? member(b, "on") : nullptr;
        const Json* callValue = b.IsObject() ? member(b, "call") : nullptr;
        if (!on || !callValue || !callValue->IsString())
            throw FieldError("expected { \"on\": PATH, \"call\": \"Class.Operation\", \"arg\": VALUE }", where);
        // An unknown key is an error, so a misspelt "arg" is reported instead of being silently
        // ignored.
        for (const auto& m : b.GetObject())
            if (keyOf(m) != "on" && keyOf(m) != "call" && keyOf(m) != "arg")
                throw FieldError("unknown key " + stringOf(m.name), where);
        std::string call = stringOf(*callValue);
        auto dot = call.find('.');
        if (dot == std::string::npos) throw FieldError("expected Class.Operation, found " + call, where);
        // Splits at the first dot: "Door.Open" gives the class Door and the operation Open.
        std::string className = call.substr(0, dot), opName = call.substr(dot + 1);
        // "Object" stands for operations on the object itself, which need no component.
        const ClassInfo* type = className == "Object" ? &objectOperations() : ClassInfo::find(className);
        if (!type) throw FieldError("unknown class " + className, where);
        const OpInfo* op = type->op(opName);
        if (!op) throw FieldError("unknown operation " + call, where);
        const Json* argJson = member(b, "arg");
        Value arg;
        if (op->arg == ArgType::None) {
            if (argJson) throw FieldError(call + " takes no argument", where);
        } else {
            // An argument in the file wins over the event's own value. Without one, the event must
            // pass exactly the type the operation takes; an event that passes nothing matches no
            // type here.
            if (argJson) arg = readArg(*argJson, op->arg, call, where);
            else if (passed == op->arg) arg = float{};  // the event passes its own value
            else throw FieldError(call + " takes an argument (" + argTypeName(op->arg) + ")", where);
        }
        // "*": the one instance of the class found when the event fires, for a
        // component that lives in another scene than this file's.
        if (on->IsString() && stringOf(*on) == "*") {
            if (type == &objectOperations())
                throw FieldError("\"*\" finds a component: Object operations need a path", where);
            if (op->arg == ArgType::Object) throw FieldError("\"*\" takes no object argument", where);
            SceneEvent::Binding binding{{}, type, op, arg};
            binding.anyInstance = true;
            // Held by a shared pointer, so copies of the binding share one flag.
            binding.toldMissing = std::make_shared<bool>(false);
            out.add(std::move(binding));
            continue;
        }
        // Added without a target, which is filled in later. The index is captured, not the
        // address, because bindings added after this one may move it.
        out.add({{}, type, op, arg});
        std::size_t index = out.bindings().size() - 1;
        PendingContext ctx(current_, where);
        pending_.push_back({ctx, on,
                            [&out, index, type](Object* o) {
                                // Unlike a plain object reference, a binding may not have a null
                                // target.
                                if (!o) throw FieldError("a binding needs a target");
                                auto& binding = const_cast<SceneEvent::Binding&>(out.bindings()[index]);
                                if (type == &objectOperations()) {
                                    binding.target = Ref<Handled>(o);
                                    return;
                                }
                                Component* c = o->getComponent(*type);
                                if (!c) throw FieldError(o->name() + " has no " + type->name() + " component");
                                binding.target = Ref<Handled>(c);
                            }});
        // An object argument is a path as well, so it is queued under the same context, after the
        // target.
        if (op->arg == ArgType::Object) {
            pending_.push_back({ctx, argJson,
                                [&out, index](Object* o) {
                                    auto& binding = const_cast<SceneEvent::Binding&>(out.bindings()[index]);
                                    binding.arg = Ref<Object>(o);
                                }});
        }
    }
}

// Does not convert between types: 1.5 for an Int or "1" for a Float is refused, though a Float
// does take the whole number 2.
Value SceneBuild::readArg(const Json& j, ArgType type, const std::string& call, const std::string& where) {
    // fail always throws; its return type only lets the cases below write it as a return.
    auto fail = [&](const char* wanted) -> Value {
        throw FieldError(call + " takes " + wanted + ", found " + dump(j), where);
    };
    switch (type) {
        case ArgType::Int:
            if (!j.IsInt()) return fail("a whole number");
            return j.GetInt();
        case ArgType::Float:
            if (!j.IsNumber()) return fail("a number");
            return j.GetFloat();
        case ArgType::Bool:
            if (!j.IsBool()) return fail("true or false");
            return j.GetBool();
        case ArgType::String:
            if (!j.IsString()) return fail("a text");
            return stringOf(j);
        // Checks the form only. The empty reference holds the place until the queued path is
        // resolved.
        case ArgType::Object:
            if (!j.IsString() && !j.IsNull()) return fail("an object path");
            return Ref<Object>();
        case ArgType::None: break;
    }
    return {};
}

// Call it after every root is built, since paths may point anywhere in the tree. The first failure
// throws and leaves the rest unresolved.
void SceneBuild::resolveAll(const std::vector<Object*>& roots, bool isTemplate) {
    for (auto& p : pending_) {
        Object* target = nullptr;
        const Json& j = *p.path;
        try {
            // Null is passed on as no object; each assign decides whether to accept that.
            if (j.IsNull()) {
                target = nullptr;
            } else if (!j.IsString()) {
                throw FieldError("expected an object path, found " + dump(j));
            } else {
                target = lookup(viewOf(j), p.ctx.base(), roots, isTemplate);
            }
            // Inside the try, so that an error from assign also gets its file, object path and
            // field.
            p.assign(target);
        } catch (FieldError& e) {
            throw SceneError(p.ctx.file(), p.ctx.objectPath(), p.ctx.field() + e.where, e.what());
        }
    }
    for (auto& t : templates_) {
        try {
            library_.checkTemplate(t.name);
        } catch (const std::exception& e) {
            throw SceneError(t.ctx.file(), t.ctx.objectPath(), t.ctx.field(), e.what());
        }
    }
}

// "." is the prefab root, "/Room/Door" starts at the roots, and "Room/Door" starts below the base,
// or at the roots when there is none. Exactly one object must answer.
Object* SceneBuild::lookup(std::string_view path, Object* base, const std::vector<Object*>& roots, bool isTemplate) {
    if (path == ".") {
        if (!base) throw FieldError("\".\" names a prefab's root; this object is not in a prefab");
        return base;
    }
    std::string_view p = path;
    bool absolute = !p.empty() && p.front() == '/';
    if (absolute) {
        if (isTemplate) throw FieldError("a template cannot name scene objects (" + std::string(path) + ")");
        p.remove_prefix(1);
        // Dropping the base makes findAll start from the roots.
        base = nullptr;
    }
    if (p.empty()) throw FieldError("empty object path");
    Matches matches;
    findAll(base, p, roots, matches);
    if (matches.count == 0) throw FieldError("no object at " + std::string(path));
    // Siblings may share a name, so an ambiguous path is refused instead of quietly taking the
    // first match.
    if (matches.count > 1) throw FieldError(std::to_string(matches.count) + " objects answer to " + std::string(path));
    return matches.first;
}

// The children of `parent` (the roots when null) named `name`.
template <class Visit>
void SceneBuild::forNamed(Object* parent, const std::vector<Object*>& roots, std::string_view name, Visit&& visit) {
    const std::size_t count = parent ? parent->childCount() : roots.size();
    auto at = [&](std::size_t i) { return parent ? parent->child(i) : roots[i]; };
    // A short list is simply scanned. A longer one gets an index by name, filled on first use and
    // reused for later paths through the same parent.
    if (count <= kIndexSiblingsAbove) {
        for (std::size_t i = 0; i < count; ++i)
            if (Object* c = at(i); c->name() == name) visit(c);
        return;
    }
    // A null parent is a key too and stands for the roots. The index is not refreshed, so the
    // children and their names must stay the same while it is in use.
    auto [it, fresh] = objectsByName_.try_emplace(parent);
    if (fresh)
        for (std::size_t i = 0; i < count; ++i) it->second.emplace(at(i)->name(), at(i));
    auto [begin, end] = it->second.equal_range(name);
    for (auto m = begin; m != end; ++m) visit(m->second);
}

// Every object at `path` below `from` (below the roots when null). It
// recurses once a name of the path, only into objects that exist.
void SceneBuild::findAll(Object* from, std::string_view path, const std::vector<Object*>& roots, Matches& out) {
    // Takes one name off the front: "A/B/C" looks for A here and passes "B/C" on to each match.
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    forNamed(from, roots, first, [&](Object* c) {
        if (slash == std::string_view::npos) {
            // Counts every match but remembers the first. With two objects called Room, Room/Door
            // is fine if one of them has a Door and ambiguous if both do.
            if (out.count++ == 0) out.first = c;
        } else findAll(c, path.substr(slash + 1), roots, out);
    });
}

void SceneBuild::applyDisabled() {
    // Set after every field is read: nothing runs until the runtime attaches the tree.
    for (Behaviour* b : disabled_) b->setEnabled(false);
}

}  // namespace engine::scene
