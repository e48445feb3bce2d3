// Building: one load turning descriptions (scene_description.h) into objects.
// The objects are made detached, with their components and fields; references
// to objects and components, scene events and template names are kept pending
// and resolved once every object of the load exists, so a field may point at an
// object written later or in another file. Building is apart from describing
// because a scene loaded again is built afresh from the description kept from
// its last load.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/class_info.h"
#include "engine/field_source.h"
#include "scene/scene_description.h"
#include "scene/scene_json.h"
#include "scene/scene_library.h"

namespace engine::scene {

// One load's objects: builds the detached objects of descriptions, then
// resolves every reference. Any error aborts the load with a SceneError.
class SceneBuild final : public LoadContext {
public:
    explicit SceneBuild(SceneLibrary& library) : library_(library) {}

    // ---- objects

    std::unique_ptr<Object> build(const NodeDesc& desc, Object* base);

    // ---- references, resolved once every object exists

    void resolveObject(const FieldSource& path, Ref<Object>& out) override;
    void resolveComponent(const FieldSource& path, const ClassInfo& wanted,
                          std::function<void(Component*)> assign) override;
    void resolveTemplate(const FieldSource& name, Template& out) override;
    void resolveEventPassing(const FieldSource& bindings, SceneEvent& out, std::optional<ArgType> passed) override;

    // roots: the scene's roots (or the template's single root).
    void resolveAll(const std::vector<Object*>& roots, bool isTemplate);
    void applyDisabled();

private:
    std::string currentPath() const;
    Value readArg(const Json& j, ArgType type, const std::string& call, const std::string& where);
    // What answers to a path: the first object found and how many do.
    struct Matches {
        Object* first = nullptr;
        std::size_t count = 0;
    };
    Object* lookup(std::string_view path, Object* base, const std::vector<Object*>& roots, bool isTemplate);
    void findAll(Object* from, std::string_view path, const std::vector<Object*>& roots, Matches& out);
    template <class Visit>
    void forNamed(Object* parent, const std::vector<Object*>& roots, std::string_view name, Visit&& visit);

    // Where the field being read stands, without composing a single text:
    // most fields are read and never named.
    struct ReadingField {
        const std::string* file = nullptr;
        const ClassInfo* type = nullptr;
        const std::string* fieldName = nullptr;
        Object* object = nullptr;  // the object whose component is being read
        Object* base = nullptr;
        std::string field() const { return type->name() + "." + *fieldName; }
    };
    // The same, kept with a reference until every object exists: the texts of
    // an error are composed only if one comes, from the object's place in the
    // tree, which the build's nesting mirrors.
    struct PendingContext {
        explicit PendingContext(const ReadingField& r, std::string where_ = {})
            : reading(r), where(std::move(where_)) {}
        ReadingField reading;
        std::string where;  // within the field: the binding of an event
        const std::string& file() const { return *reading.file; }
        std::string objectPath() const;
        std::string field() const { return reading.field() + where; }
        Object* base() const { return reading.base; }
    };
    struct Pending {
        PendingContext ctx;
        const Json* path;
        std::function<void(Object*)> assign;
    };
    struct PendingTemplate {
        PendingContext ctx;
        std::string name;
    };

    SceneLibrary& library_;
    std::vector<Pending> pending_;
    std::vector<PendingTemplate> templates_;
    std::vector<Behaviour*> disabled_;
    ReadingField current_;
    std::vector<const std::string*> namePath_;  // names from the root to the object being built
    std::size_t resolves_ = 0;  // references, templates and events asked for so far
    // Large sibling groups by name, once every object exists (the roots under null).
    std::unordered_map<const Object*, std::unordered_multimap<std::string_view, Object*>> objectsByName_;
};

}  // namespace engine::scene
