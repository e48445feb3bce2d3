// The game in a window: played with the real frame time, or a driver script run
// at the fixed step with every frame drawn. Both open the desktop window first;
// a window or GL failure is one clear error line and a non-zero exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/script.h"
#include "platform/window_backend.h"

namespace engine::driver {
class Recorder;
}

namespace engine::app {

struct WindowRunOptions {
    std::string title;
    std::filesystem::path dataDir;
    std::filesystem::path sceneDir;
    std::string firstScene;
    std::uint64_t seed = 1;
    bool frameStats = false;  // print frame rate and draw calls on stderr at exit
    int width = 0, height = 0;  // the window's size; 0: the default
    // Print the run's fingerprint at exit, `# hash HEX`, as the driver's --hash does.
    bool hash = false;
    // Played runs: record the session as a driver script in this file (written
    // line by line, never through a symlink), or only in memory (the page's
    // recordedSession()); either way the game steps at the driver's fixed step.
    std::filesystem::path record;
    bool recordInMemory = false;
};

// The folder installed data lives in: PREFIX/share/peekaboo-house/.
inline constexpr const char* kInstallFolder = "peekaboo-house";
// A data folder (`scenes`, `assets`) beside the executable, or in the install
// folder beside its bin/; empty when there is none.
std::filesystem::path besideExecutable(const std::string& folder);
// Where the fonts are: `assets` beside the executable or installed, else the build's.
std::filesystem::path assetDir();
// The font the UI is drawn with.
std::filesystem::path fontFile();

int playInWindow(const WindowRunOptions& options);
// The same on a backend of the caller's (tests: a null one, or a window fed
// with synthetic input); it is opened here.
int playInWindow(const WindowRunOptions& options, std::unique_ptr<platform::WindowBackend> backend);
// The played session's recording while one is made, else nullptr.
const driver::Recorder* recordedSession();
int runScriptInWindow(const WindowRunOptions& options, const std::vector<driver::Command>& script, std::FILE* out);

}  // namespace engine::app
