// The game executable's entry: the window, or the headless driver with
// `--headless --script FILE`. The game's classes register themselves; the app
// only needs to know where the scenes are and which one comes first.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace engine {

struct AppInfo {
    std::string name = "peekaboo";          // the command, for help texts
    std::string title = "Peekaboo House";
    std::string firstScene = "Splash";
    std::filesystem::path sceneDir;         // default: the scenes folder found beside the executable
    std::string dataFolderName = "peekaboo-house";
    // `--validate-levels`: the game's check of its levels on the scenes folder,
    // returning the exit status. The engine knows no game class, so the game's
    // executable hands it in; without one the option says the build has none.
    std::function<int(const std::filesystem::path& sceneDir)> validateLevels;
};

int runApp(const AppInfo& info, int argc, char** argv);

}  // namespace engine
