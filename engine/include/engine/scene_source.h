// Where a runtime's scenes and templates come from. The runtime reads no scene
// file itself: the scene module (the library of scene files) registers itself
// as the source every runtime makes from its scene folder, so the runtime's
// core depends on this interface only, and a tool could hand scenes from
// anywhere else.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class Object;
class Scene;

class SceneSource {
public:
    virtual ~SceneSource() = default;

    // Both throw when the scene or template cannot be had; the runtime logs
    // that and keeps what is running.
    virtual std::unique_ptr<Scene> buildScene(const std::string& name) = 0;
    virtual std::unique_ptr<Object> buildTemplate(const std::string& name) = 0;

    using Maker = std::unique_ptr<SceneSource> (*)(const std::filesystem::path& sceneDir);
    // The maker every runtime uses for its scene folder; the scene module sets
    // it when the program starts.
    static void setMaker(Maker maker);
    // A source for the folder, or nullptr when no maker was set.
    static std::unique_ptr<SceneSource> make(const std::filesystem::path& sceneDir);
};

}  // namespace engine
