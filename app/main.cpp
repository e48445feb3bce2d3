// The game executable. The game's behaviour classes register themselves from
// their own units; this starts the app, handing it the level check that
// `--validate-levels` runs (the engine knows no game class).
#include <cstdio>

#include "engine/app.h"
#include "level_validator.h"

#ifdef PEEKABOO_MIMALLOC
#include "huge_heap.h"
#endif

int main(int argc, char** argv) {
#ifdef PEEKABOO_MIMALLOC
    peekaboo::useHugeHeapPages();
#endif
    engine::AppInfo info;
    info.sceneDir = PEEKABOO_SCENE_DIR;  // overridden by a scenes folder beside the binary
    info.validateLevels = [](const std::filesystem::path& scenes) { return peekaboo::runLevelValidation(scenes, stdout); };
    return engine::runApp(info, argc, argv);
}
