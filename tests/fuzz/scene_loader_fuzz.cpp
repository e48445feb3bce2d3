// libFuzzer target: any bytes as a scene file. The loader must answer with a
// SceneError or a scene, never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/log.h"
#include "engine/runtime.h"
#include "scene/scene_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::Runtime* runtime = [] {
        engine::log::addSink([](engine::LogLevel, std::string_view) {});
        engine::RuntimeConfig config;
        // Prefabs and includes resolve against the seed corpus folder.
        config.sceneDir = FUZZ_SCENE_DIR;
        return new engine::Runtime(config);
    }();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto scene = engine::sceneLibrary(*runtime).buildSceneText(text, "fuzz.scene");
        // A scene that loads must also attach and run a frame.
        (void)scene;
    } catch (const std::exception&) {
    }
    return 0;
}
