// Scene descriptions: what the files of a scene say, read from their parsed
// trees into plain values before any object exists: the scene file and the
// fragments it includes, prefabs expanded (each described once a load and
// copied), the overrides of each placement applied, every key and field checked
// against the registered classes. A description is what scene_build.h turns
// into objects; the library keeps a scene's description between loads while
// none of its files changed, so describing is apart from building.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "scene/scene_document.h"
#include "scene/scene_json.h"
#include "scene/scene_library.h"

namespace engine {
class ClassInfo;
struct FieldInfo;
}  // namespace engine

namespace engine::scene {

// ---------------------------------------------------------------------------
// What one load may ask of the loader (what one file may ask of the parser is
// in scene_json.h). Each is far above what the game's own scenes need.

// Objects inside objects, a placed prefab counting as a level of its own too.
// The real scenes reach 10 counted so.
constexpr int kMaxObjectDepth = 64;
// Objects one load builds, every placed prefab counted whole. The largest real
// level has about 2,000; prefabs placing prefabs many times each could
// otherwise multiply a few small files into billions.
constexpr std::size_t kMaxObjects = 100'000;
// Included files one scene reads, a file included twice counting twice. The
// real scenes read 10.
constexpr std::size_t kMaxIncludes = 256;

// Names of scenes and templates become file names: keep them to plain words.
inline bool plainName(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.' || c == ' ';
    }) && name.find("..") == std::string_view::npos;
}

// ---------------------------------------------------------------------------
// Descriptions: what a file says, with prefabs expanded and overrides applied,
// before any object exists.

// A list or group read once, kept for the builds that follow: shared by every
// copy of the description (each placement of a prefab, each load of a kept
// scene), so the same text is read once. `decided` once the first build has
// read it; `value` stays empty when the reading referred to other objects,
// templates or events, which each build resolves afresh.
struct KeptField {
    bool decided = false;
    std::shared_ptr<const void> value;
};

struct FieldValue {
    const FieldInfo* info;  // its name is the field's
    const Json* value;
    const std::string* file;
    std::shared_ptr<KeptField> kept;  // lists and groups only: scalars read as fast as they copy

    FieldValue(const FieldInfo* info_, const Json* value_, const std::string* file_)
        : info(info_), value(value_), file(file_) {
        if (value->IsArray() || value->IsObject()) kept = std::make_shared<KeptField>();
    }
};

struct ComponentDesc {
    const ClassInfo* type = nullptr;
    bool enabled = true;
    std::vector<FieldValue> fields;
    const std::string* file = nullptr;

    // The class's field of a name is one FieldInfo, so an override finds
    // what the prefab wrote by it.
    void set(FieldValue v) {
        for (auto& f : fields)
            if (f.info == v.info) {
                f = v;
                return;
            }
        fields.push_back(v);
    }
};

struct NodeDesc {
    std::string name;
    std::string tag;
    bool active = true;
    Vec3 position{};
    Vec3 rotation{};
    Vec3 scale = Vec3::one();
    bool prefabRoot = false;
    std::vector<ComponentDesc> components;
    std::vector<NodeDesc> children;
    const std::string* file = nullptr;
    std::size_t objects = 1;  // this one and all it holds
};

// Siblings smaller than this are searched in place; larger ones by name through
// an index built once a load, so many names looked up among many siblings cost
// no more than reading them.
constexpr std::size_t kIndexSiblingsAbove = 16;

class ChildNames;

// One load's descriptions: reads the scene's files, its includes and the
// prefabs they place into NodeDescs. Any error aborts the load with a SceneError.
class SceneDescriber {
public:
    explicit SceneDescriber(SceneLibrary& library) : library_(library) {}

    // A file read without use() (the scene file itself), remembered likewise.
    void noteFile(const SceneLibrary::Document& doc) {
        for (const auto& f : usedFiles_)
            if (f.first == doc.label) return;
        usedFiles_.emplace_back(doc.label, doc.serial);
    }
    std::vector<std::pair<std::string, std::uint64_t>> takeUsedFiles() { return std::move(usedFiles_); }

    // The objects of a scene file and of the files it includes, appended to `out`.
    void collectFile(const SceneLibrary::Document& doc, bool topLevel, std::vector<NodeDesc>& out);
    // One object written in `file` (a placed prefab expanded), below `parentPath`.
    NodeDesc describe(const Json& node, const std::string& file, const std::string& parentPath);

private:
    // A file the description reads, remembered so a kept description can tell
    // whether it still holds.
    const SceneLibrary::Document& use(const std::string& relativePath) {
        const SceneLibrary::Document& doc = library_.document(relativePath);
        noteFile(doc);
        return doc;
    }
    void applyTransform(NodeDesc& desc, std::string_view key, const Json& v, const std::string& file,
                        const std::string& path);
    ComponentDesc describeComponent(const Json& c, const std::string& file, const std::string& path);
    void applyOverride(NodeDesc& root, const std::string& key, const Json& v, const std::string& file,
                       const std::string& path, ChildNames& children);
    void countObjects(std::size_t n, const std::string& file, const std::string& path);
    const std::string* intern(const std::string& s) { return library_.intern(s); }

    SceneLibrary& library_;
    std::vector<const SceneLibrary::Document*> fileStack_;
    std::vector<std::string> prefabStack_;
    std::map<const SceneLibrary::Document*, NodeDesc> prefabsDescribed_;
    std::vector<std::pair<std::string, std::uint64_t>> usedFiles_;
    int depth_ = 0;             // objects being described, one inside the other
    std::size_t objects_ = 0;   // described so far
    std::size_t includes_ = 0;  // included files read so far
};

}  // namespace engine::scene
