// scene_cook DIR OUT: the build's step that cooks the scene folder DIR into
// the file OUT, which the game then replays its scene files from
// (scene_cache.h). A file that does not parse is left out, for the game to
// report from its JSON.
#include <cstdio>
#include <string>

#include "scene/scene_cache.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: scene_cook SCENE_DIR OUT\n");
        return 2;
    }
    std::size_t cooked = 0;
    std::string why;
    if (!engine::scene::cookSceneFolder(argv[1], argv[2], cooked, why)) {
        std::fprintf(stderr, "scene_cook: %s\n", why.c_str());
        return 1;
    }
    std::printf("scene_cook: %zu files of %s cooked into %s\n", cooked, argv[1], argv[2]);
    return 0;
}
