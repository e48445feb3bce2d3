// The game in the browser: the page's canvas, the scene files and the font
// preloaded into the page's file system, the store in localStorage. The window
// host plays it as on the desktop; the page's animation frames run it once main
// returns, and log lines reach the browser's console. The page's options come
// as environment variables its shell sets (web/shell.js), not as arguments:
// PEEKABOO_RECORD records the session (peekaboo.recording()).
#include <cstdio>
#include <cstdlib>

#include <string>

#include "app/window_app.h"
#include "engine/app.h"

namespace engine {

int runApp(const AppInfo& info, int, char**) {
    app::WindowRunOptions options;
    options.title = info.title;
    // Names the store's localStorage item (peekaboo-house/prefs.json); the
    // run's log and the device id stay in the page's memory.
    options.dataDir = info.dataFolderName;
    options.sceneDir = info.sceneDir.empty() ? std::filesystem::path("/scenes") : info.sceneDir;
    options.firstScene = info.firstScene;
    const char* record = std::getenv("PEEKABOO_RECORD");
    options.recordInMemory = record && *record && std::string(record) != "0";
    int status = app::playInWindow(options);
    if (status != 0) std::fprintf(stderr, "error: the game could not start\n");
    return status;
}

}  // namespace engine
