// The game executable. The game's behaviour classes register themselves from
// their own units; this only starts the app.
#include "engine/app.h"

#ifdef PEEKABOO_MIMALLOC
#include "huge_heap.h"
#endif

int main(int argc, char** argv) {
#ifdef PEEKABOO_MIMALLOC
    peekaboo::useHugeHeapPages();
#endif
    engine::AppInfo info;
    info.sceneDir = PEEKABOO_SCENE_DIR;  // overridden by a scenes folder beside the binary
    return engine::runApp(info, argc, argv);
}
