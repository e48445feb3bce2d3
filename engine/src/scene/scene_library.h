// Scene files and templates on disk: NAME.scene under the scene folder (which may
// include fragment files), templates as prefabs/NAME.prefab. Everything a load
// builds is checked before the runtime sees it, so a broken file never replaces
// the running scene.
//
// The scene file format (JSON, comments allowed):
//
//   NAME.scene     { "scene": "NAME", "include": ["NAME/levels.scene"], "objects": [ OBJECT... ] }
//   fragment       { "include": [...], "objects": [...] }       (a file named by an include)
//   prefabs/T.prefab   OBJECT                                   (a template, also placed with "prefab")
//
//   OBJECT: { "name": "Door", "tag": "Baby", "active": true,
//             "position": [x, y, z], "rotation": [x, y, z] (degrees), "scale": s or [x, y, z],
//             "components": [ { "class": "Button", "enabled": true, FIELD: VALUE... } ],
//             "children": [ OBJECT... ] }
//   a placed prefab: { "prefab": "HidingPlace", "name": "Wardrobe", "position": [...],
//             "set": { "Lid:AnimationController.speed": 2, "Tamsel_HidePlaceID.hideIndex": 3, "Lid:active": false },
//             "components": [...], "children": [...] }     (components and children are added)
//
// References name objects by path: "Panel/Button" starts at the root of the
// prefab the field belongs to (the scene's roots for objects written in a scene
// file), "/Canvas/Panel" always at the scene's roots, "." is the prefab's root.
// A component field takes the path of an object that carries such a component.
// A scene event is a list of { "on": PATH, "call": "Class.Operation", "arg": VALUE }.
// "on": "*" instead of a path: the one live instance of Class in the loaded
// scenes (active and persistent), looked up each time the event fires, for a
// component another scene keeps across loads; with none or several the call
// is skipped and said once. Object operations and object arguments need a path.
//
// The loader's units, beside this header:
//   scene_json         a file's text parsed into a tree, within the limits of one file
//   scene_document.h   a parsed file as the library keeps it
//   scene_description  the trees read into descriptions: includes, prefabs, overrides
//   scene_build        descriptions made into objects, references and events resolved
//   scene_library      the documents kept while their files are unchanged, the loads
//   scene_cache        the folder's trees cooked at build time, replayed for unchanged files
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/file_io.h"
#include "engine/scene_source.h"

namespace engine {

class Object;
class Runtime;
class Scene;

namespace scene {
class CookedScenes;
class SceneBuild;
class SceneDescriber;
}  // namespace scene

class SceneError : public std::runtime_error {
public:
    SceneError(std::string file, std::string objectPath, std::string field, const std::string& message);
    std::string file, objectPath, field;
};

class SceneLibrary final : public SceneSource {
public:
    explicit SceneLibrary(std::filesystem::path dir);
    ~SceneLibrary() override;

    const std::filesystem::path& dir() const { return dir_; }

    // Throw SceneError naming file, object path and field.
    std::unique_ptr<Scene> buildScene(const std::string& name) override;
    std::unique_ptr<Object> buildTemplate(const std::string& name) override;
    // A scene from text, as if it were the file `label` (the fuzz target, tools).
    std::unique_ptr<Scene> buildSceneText(std::string_view text, const std::string& label);

    bool sceneExists(const std::string& name) const;

    // Where the cooked scene files are looked for (scene_cache.h); the build's
    // own unless changed here, none for an empty path. Read on the first load.
    void useCookedScenes(std::filesystem::path file);
    // How the files of this library's loads were had so far: parsed from their
    // JSON, or replayed from the cooked files.
    struct FileCounts {
        std::uint64_t parsed = 0, cooked = 0;
    };
    FileCounts fileCounts() const { return counts_; }

    struct Document;

private:
    friend class scene::SceneBuild;
    friend class scene::SceneDescriber;
    const Document& document(const std::string& relativePath);
    const Document& adopt(const std::string& label, std::string_view text);
    const Document* fromCooked(const std::string& relativePath, const files::Stamp& stamp);
    void checkTemplate(const std::string& name);
    // File names as descriptions point at them, for the library's life.
    const std::string* intern(const std::string& name);
    struct DescribedScene;
    bool stillHolds(const DescribedScene& described);

    std::filesystem::path dir_;
    std::map<std::string, std::unique_ptr<Document>> documents_;
    std::set<std::string> checkedTemplates_;
    std::set<std::string> fileNames_;
    const std::string* lastInterned_ = nullptr;
    std::map<std::string, std::unique_ptr<DescribedScene>> described_;
    std::map<std::string, std::unique_ptr<DescribedScene>> describedTemplates_;
    std::uint64_t generation_ = 1;
    std::uint64_t parses_ = 0;
    std::filesystem::path cookedFile_;
    bool cookedOpened_ = false;
    std::unique_ptr<scene::CookedScenes> cooked_;
    FileCounts counts_;
};

// The runtime's scene source as the library of scene files, for tools and
// tests that hand it text; std::logic_error when the runtime has another.
SceneLibrary& sceneLibrary(Runtime& runtime);

}  // namespace engine
