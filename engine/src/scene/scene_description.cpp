// Scene descriptions, read from the parsed files: a scene file and the
// fragments it includes, objects, their components and fields, prefabs placed
// with their overrides. Nothing here makes an object; scene_build.cpp does, from
// what this leaves.
#include "scene/scene_description.h"

#include <unordered_map>

#include "engine/class_info.h"
#include "engine/component.h"

namespace engine::scene {

namespace {

// Include paths stay inside the scene folder, and short enough to name in an error.
bool safeRelativePath(std::string_view path) {
    // Backslashes are refused outright because the split below knows only '/' as a separator, and
    // a leading '/' would name a place outside the scene folder.
    if (path.empty() || path.size() > 255 || path.front() == '/' || path.find('\\') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // Runs while start <= size, not <, so that a trailing slash is caught: "a/" ends its first
    // part at 1, start becomes 2, the size, and the empty part found there is refused. "a/b"
    // leaves start at 4, past its size of 3, and passes.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        auto part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// The children of description nodes by name, for the overrides of one placement.
class ChildNames {
public:
    // Gives null when no child has the name. Up to 16 siblings are scanned in place; more are
    // looked up in an index built the first time this parent is asked about.
    NodeDesc* find(NodeDesc& parent, std::string_view name) {
        if (parent.children.size() <= kIndexSiblingsAbove) {
            for (NodeDesc& c : parent.children)
                if (c.name == name) return &c;
            return nullptr;
        }
        // try_emplace makes an empty index only for a parent not seen before, and `fresh` tells
        // that it still has to be filled.
        auto [it, fresh] = index_.try_emplace(&parent);
        // The first child of a name answers, as a search in place finds it.
        if (fresh)
            for (std::size_t i = 0; i < parent.children.size(); ++i) it->second.try_emplace(parent.children[i].name, i);
        auto found = it->second.find(name);
        return found == it->second.end() ? nullptr : &parent.children[found->second];
    }

private:
    // Keyed by node address, with views into the children's own names, so it holds only while no
    // child is added, moved or renamed. Overrides change tags, flags, transforms and component
    // fields, none of which disturb it.
    std::unordered_map<const NodeDesc*, std::unordered_map<std::string_view, std::size_t>> index_;
};

// Appends the file's own objects first, then those of each include in turn, depth first, whichever
// of the two keys the file writes first. A throw leaves the stack as it stands, so a describer is
// not to be used again after an error.
void SceneDescriber::collectFile(const SceneLibrary::Document& doc, bool topLevel, std::vector<NodeDesc>& out) {
    // The stack holds only the files still being read, so including one file twice side by side is
    // allowed and only a cycle is refused. If A includes B, B includes C and C includes A, the
    // stack is A, B, C and the error on A says "through B, C".
    if (auto again = std::find(fileStack_.begin(), fileStack_.end(), &doc); again != fileStack_.end()) {
        std::string through;
        for (auto f = again + 1; f != fileStack_.end(); ++f) through += (through.empty() ? "" : ", ") + (*f)->label;
        throw SceneError(doc.label, "", "include",
                         "the file includes itself" + (through.empty() ? "" : " (through " + through + ")"));
    }
    fileStack_.push_back(&doc);
    const Json& root = doc.root;
    if (!root.IsObject()) throw SceneError(doc.label, "", "", "a scene file holds one JSON object");
    // Keys are checked before any object is described, so a misspelt "objects" is an error and not
    // a scene that comes out empty.
    for (const auto& m : root.GetObject()) {
        const std::string_view key = keyOf(m);
        if (key == "scene") {
            if (!m.value.IsString()) throw SceneError(doc.label, "", "scene", "expected the scene's name");
            if (!topLevel) throw SceneError(doc.label, "", "scene", "an included file cannot name a scene");
        } else if (key != "include" && key != "objects") {
            throw SceneError(doc.label, "", std::string(key), "unknown key (expected scene, include, objects)");
        }
    }
    if (const Json* objects = member(root, "objects")) {
        if (!objects->IsArray()) throw SceneError(doc.label, "", "objects", "expected a list of objects");
        for (const Json& node : objects->GetArray()) out.push_back(describe(node, doc.label, ""));
    }
    if (const Json* includes = member(root, "include")) {
        if (!includes->IsArray()) throw SceneError(doc.label, "", "include", "expected a list of file names");
        for (const Json& inc : includes->GetArray()) {
            if (!inc.IsString() || !safeRelativePath(stringOf(inc)))
                throw SceneError(doc.label, "", "include",
                                 "expected a file name inside the scene folder, found " + dump(inc));
            // Includes of includes, or one file included many times, could
            // otherwise make a few small files describe the same objects
            // without end.
            if (++includes_ > kMaxIncludes)
                throw SceneError(doc.label, "", "include",
                                 "a scene reads at most " + std::to_string(kMaxIncludes) + " included files");
            const SceneLibrary::Document* child;
            // An error that names no file is raised again against the file holding the include;
            // one that already names its file is more exact and goes on unchanged.
            try {
                child = &use(stringOf(inc));
            } catch (const SceneError& e) {
                if (e.file.empty()) throw SceneError(doc.label, "", "include", e.what());
                throw;
            }
            collectFile(*child, false, out);
        }
    }
    fileStack_.pop_back();
}

// Layers three sources, later ones winning: the template's description if a prefab is placed, then
// the keys written on this node, then its "set" overrides. Components and children written here
// are added to the template's; tag, active and the transform replace them.
NodeDesc SceneDescriber::describe(const Json& node, const std::string& file, const std::string& parentPath) {
    const std::string* filePtr = intern(file);
    std::string path = parentPath;
    if (!node.IsObject()) throw SceneError(file, parentPath, "", "expected an object, found " + dump(node));
    const Json* nameValue = member(node, "name");
    // A name that is not a text counts as missing for now. Without a prefab that ends in the error
    // for unnamed objects; with one, the loop over the keys reports it.
    std::string name = nameValue && nameValue->IsString() ? stringOf(*nameValue) : "";
    const Json* prefabValue = member(node, "prefab");
    // Provisional for a prefab placed without a name: the path is made again once the template has
    // supplied one.
    path = parentPath.empty() ? name : parentPath + "/" + name;
    // Every walk over the objects (describing, copying, building, and the
    // runtime's own) recurses once a level.
    if (depth_ == kMaxObjectDepth)
        throw SceneError(file, path, "",
                         "objects nest more than " + std::to_string(kMaxObjectDepth) +
                             " deep (a prefab placed in a prefab counts as a level)");
    ++depth_;
    // Gives the level back on every way out, returns and throws alike.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{depth_};
    // A placement is not counted here, since the template's objects are counted as they are
    // described, or all at once when copied. A template of 5 objects placed 3 times adds 5 each
    // time, 15 in all.
    if (!prefabValue) countObjects(1, file, path);

    NodeDesc desc;
    if (prefabValue) {
        if (!prefabValue->IsString() || !plainName(stringOf(*prefabValue)))
            throw SceneError(file, path, "prefab", "expected a template name");
        std::string prefab = stringOf(*prefabValue);
        // Has to come before the describing below: a template still being expanded is not in
        // prefabsDescribed_ yet, so the cache would not stop it from expanding itself again.
        if (std::find(prefabStack_.begin(), prefabStack_.end(), prefab) != prefabStack_.end())
            throw SceneError(file, name.empty() ? (parentPath.empty() ? prefab : parentPath + "/" + prefab) : path,
                             "prefab", "template " + prefab + " contains itself");
        const SceneLibrary::Document* doc;
        try {
            doc = &use("prefabs/" + prefab + ".prefab");
        } catch (const SceneError& e) {
            if (e.file.empty()) throw SceneError(file, path, "prefab", e.what());
            throw;
        }
        // A prefab placed many times (hiding places, babies) is described
        // once a load and copied.
        if (auto cached = prefabsDescribed_.find(doc); cached != prefabsDescribed_.end()) {
            countObjects(cached->second.objects, file, path);  // before the copy is made
            desc = cached->second;
        } else {
            prefabStack_.push_back(prefab);
            desc = describe(doc->root, doc->label, parentPath);
            prefabStack_.pop_back();
            // Stored before this placement's name, keys and overrides are applied, so the next
            // placement starts from the template as its file has it.
            prefabsDescribed_.emplace(doc, desc);
        }
        desc.prefabRoot = true;
        if (name.empty()) name = desc.name;
        path = parentPath.empty() ? name : parentPath + "/" + name;
    } else if (name.empty()) {
        throw SceneError(file, parentPath.empty() ? "(unnamed)" : parentPath + "/(unnamed)", "name",
                         "every object needs a name");
    }
    // A placed prefab keeps the file its template came from; an object written out here gets the
    // file being read.
    desc.file = desc.file ? desc.file : filePtr;
    if (!prefabValue) desc.file = filePtr;
    desc.name = name;

    for (const auto& m : node.GetObject()) {
        const std::string_view key = keyOf(m);
        const Json& v = m.value;
        if (key == "name" || key == "prefab") {
            if (key == "name" && !v.IsString()) throw SceneError(file, path, "name", "expected a text");
        } else if (key == "tag") {
            if (!v.IsString()) throw SceneError(file, path, "tag", "expected a text");
            desc.tag = stringOf(v);
        } else if (key == "active") {
            if (!v.IsBool()) throw SceneError(file, path, "active", "expected true or false");
            desc.active = v.GetBool();
        } else if (key == "position" || key == "rotation" || key == "scale") {
            applyTransform(desc, key, v, file, path);
        } else if (key == "components") {
            if (!v.IsArray()) throw SceneError(file, path, "components", "expected a list of components");
            // Added after the template's components and not merged with them: a class the template
            // already has is then there twice, and overrides reach the first.
            for (const Json& c : v.GetArray()) desc.components.push_back(describeComponent(c, file, path));
        } else if (key == "children") {
            if (!v.IsArray()) throw SceneError(file, path, "children", "expected a list of objects");
            for (const Json& c : v.GetArray()) {
                desc.children.push_back(describe(c, file, path));
                // The count starts at the template's total, or at 1, and takes in each child's
                // whole subtree: a template of 5 given a child that holds one more object comes to
                // 7.
                desc.objects += desc.children.back().objects;
            }
        } else if (key == "set") {
            if (!prefabValue) throw SceneError(file, path, "set", "\"set\" belongs to a placed prefab");
        } else {
            throw SceneError(file, path, std::string(key),
                             "unknown key (expected name, tag, active, position, rotation, scale, components, "
                             "children, prefab, set)");
        }
    }
    // Left until every other key is read, wherever "set" stands in the file. Overrides can so
    // reach children and components added by this placement, and the list of children is final
    // before ChildNames may index it.
    if (const Json* overrides = member(node, "set"); overrides && prefabValue) {
        if (!overrides->IsObject()) throw SceneError(file, path, "set", "expected a group of overrides");
        ChildNames children;
        for (const auto& o : overrides->GetObject())
            applyOverride(desc, stringOf(o.name), o.value, file, path, children);
    }
    return desc;
}

// `key` must be position, rotation or scale; the last branch takes whatever is not one of the
// first two as scale.
void SceneDescriber::applyTransform(NodeDesc& desc, std::string_view key, const Json& v, const std::string& file,
                                    const std::string& path) {
    auto vec = [&](Vec3& out) {
        // A single number scales all axes alike: 2 becomes {2, 2, 2}. Position and rotation accept
        // only the list.
        if (key == "scale" && v.IsNumber()) {
            float s = v.GetFloat();
            out = {s, s, s};
            return;
        }
        // The indexes are written 0u because a plain 0 could also be taken as a null key pointer
        // by RapidJSON's operator[].
        if (!v.IsArray() || v.Size() != 3 || !v[0u].IsNumber() || !v[1u].IsNumber() || !v[2u].IsNumber())
            throw SceneError(file, path, std::string(key), "expected [x, y, z]");
        out = {v[0u].GetFloat(), v[1u].GetFloat(), v[2u].GetFloat()};
    };
    if (key == "position") vec(desc.position);
    else if (key == "rotation") vec(desc.rotation);
    else vec(desc.scale);
}

ComponentDesc SceneDescriber::describeComponent(const Json& c, const std::string& file, const std::string& path) {
    if (!c.IsObject()) throw SceneError(file, path, "components", "expected a component, found " + dump(c));
    const Json* cls = member(c, "class");
    if (!cls || !cls->IsString()) throw SceneError(file, path, "components", "a component needs a \"class\"");
    const ClassInfo* type = ClassInfo::find(stringOf(*cls));
    // The class must be registered, derive from Component and be one that can be created; all
    // three failures give the same error.
    if (!type || !type->isA(Component::staticClass()) || !type->canCreate())
        throw SceneError(file, path, stringOf(*cls), "unknown component class");
    ComponentDesc desc;
    desc.type = type;
    desc.file = intern(file);
    desc.fields.reserve(c.MemberCount());
    for (const auto& m : c.GetObject()) {
        const std::string_view key = keyOf(m);
        if (key == "class") continue;
        // Taken before the field lookup, as it belongs to the description and not to the class's
        // fields.
        if (key == "enabled") {
            if (!m.value.IsBool()) throw SceneError(file, path, type->name() + ".enabled", "expected true or false");
            desc.enabled = m.value.GetBool();
            continue;
        }
        const FieldInfo* info = type->field(key);
        if (!info) throw SceneError(file, path, type->name() + "." + std::string(key), "unknown field");
        // Only the field's existence is checked here, not whether the value suits it. The
        // description keeps a pointer into the parsed tree, so it is good only as long as that
        // tree is.
        desc.fields.emplace_back(info, &m.value, desc.file);
    }
    return desc;
}

// "[Child/Path:]Class.field", "[Child/Path:]active", "[Child/Path:]position" ...
void SceneDescriber::applyOverride(NodeDesc& root, const std::string& key, const Json& v, const std::string& file,
                                   const std::string& path, ChildNames& children) {
    std::string target = key;
    NodeDesc* node = &root;
    std::string nodePath = path;
    // "Body/Head:Light.range" splits at the first colon into the child path "Body/Head" and the
    // target "Light.range". Without a colon the override is for the placed root itself.
    if (auto colon = key.find(':'); colon != std::string::npos) {
        std::string childPath = key.substr(0, colon);
        target = key.substr(colon + 1);
        std::size_t start = 0;
        // Goes down one child per part of the path. An empty part, as in ":active", finds nothing,
        // because describe() lets no object go without a name.
        while (start <= childPath.size()) {
            auto end = childPath.find('/', start);
            if (end == std::string::npos) end = childPath.size();
            NodeDesc* child = children.find(*node, std::string_view(childPath).substr(start, end - start));
            if (!child) throw SceneError(file, path, key, "the prefab has no child " + childPath);
            node = child;
            start = end + 1;
        }
        nodePath = path + "/" + childPath;
    }
    if (target == "active") {
        if (!v.IsBool()) throw SceneError(file, nodePath, key, "expected true or false");
        node->active = v.GetBool();
        return;
    }
    if (target == "tag") {
        if (!v.IsString()) throw SceneError(file, nodePath, key, "expected a text");
        node->tag = stringOf(v);
        return;
    }
    if (target == "position" || target == "rotation" || target == "scale") {
        applyTransform(*node, target, v, file, nodePath);
        return;
    }
    // Splits at the first dot: "Light.range" gives the class "Light" and the field "range".
    auto dot = target.find('.');
    if (dot == std::string::npos)
        throw SceneError(file, nodePath, key, "expected Class.field, active, tag, position, rotation or scale");
    std::string className = target.substr(0, dot), fieldName = target.substr(dot + 1);
    // Matches the component's exact class name, not a base class, and takes the first when the
    // object has several of that class.
    auto comp = std::find_if(node->components.begin(), node->components.end(),
                             [&](const ComponentDesc& c) { return c.type->name() == className; });
    if (comp == node->components.end())
        throw SceneError(file, nodePath, key, "the object has no " + className + " component");
    if (fieldName == "enabled") {
        if (!v.IsBool()) throw SceneError(file, nodePath, key, "expected true or false");
        comp->enabled = v.GetBool();
        return;
    }
    const FieldInfo* info = comp->type->field(fieldName);
    if (!info) throw SceneError(file, nodePath, key, "unknown field");
    // Replaces the template's value for the field, or adds the field if the template left it out.
    // The new FieldValue has its own KeptField when it is a list or group, so it does not share
    // what was read for the template's value.
    comp->set(FieldValue(info, &v, intern(file)));
}

void SceneDescriber::countObjects(std::size_t n, const std::string& file, const std::string& path) {
    // Compared by subtraction so that a huge n cannot wrap the sum; objects_ never passes
    // kMaxObjects, so the difference cannot wrap either. With 99,990 counted, 10 more are accepted
    // and 11 are refused.
    if (kMaxObjects - objects_ < n)
        throw SceneError(file, path, "",
                         "the scene makes more than " + std::to_string(kMaxObjects) +
                             " objects (each placed prefab counted with all it holds)");
    objects_ += n;
}

}  // namespace engine::scene
