// Scene files and templates on disk: NAME.scene under the scene folder (which may
// include fragment files), templates as prefabs/NAME.prefab. Everything a load
// builds is checked before the runtime sees it, so a broken file never replaces
// the running scene.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

class Object;
class Scene;

class SceneError : public std::runtime_error {
public:
    SceneError(std::string file, std::string objectPath, std::string field, const std::string& message);
    std::string file, objectPath, field;
};

class SceneLibrary {
public:
    explicit SceneLibrary(std::filesystem::path dir);
    ~SceneLibrary();

    const std::filesystem::path& dir() const { return dir_; }

    // Throw SceneError naming file, object path and field.
    std::unique_ptr<Scene> buildScene(const std::string& name);
    std::unique_ptr<Object> buildTemplate(const std::string& name);
    // A scene from text, as if it were the file `label` (the fuzz target, tools).
    std::unique_ptr<Scene> buildSceneText(std::string_view text, const std::string& label);

    bool sceneExists(const std::string& name) const;

    struct Document;

private:
    friend class SceneBuild;
    const Document& document(const std::string& relativePath);
    const Document& adopt(const std::string& label, std::string_view text);
    void checkTemplate(const std::string& name);
    // File names as descriptions point at them, for the library's life.
    const std::string* intern(const std::string& name);
    struct DescribedScene;
    bool stillHolds(const DescribedScene& described);

    std::filesystem::path dir_;
    std::map<std::string, std::unique_ptr<Document>> documents_;
    std::set<std::string> checkedTemplates_;
    std::set<std::string> fileNames_;
    std::map<std::string, std::unique_ptr<DescribedScene>> described_;
    std::uint64_t generation_ = 1;
    std::uint64_t parses_ = 0;
};

}  // namespace engine
