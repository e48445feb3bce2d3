// Desktop only: the browser build links emscripten's OpenAL.
#define ENGINE_OPENAL_LOADER
#include "audio/openal_api.h"

#include "platform/shared_library.h"

namespace engine::audio::openal {

Functions api;

bool load(std::string& error, const char* library) {
    // The callback fills the table it is handed and returns the name of the first function the
    // library lacks, which loadFunctions() can report, or null when all were found.
    return platform::loadFunctions(library, "libopenal1", api, error, [](void* handle, Functions& next) -> const char* {
#define ENGINE_OPENAL_TAKE(name) \
    if (!platform::takeFunction(handle, #name, next.name)) return #name;
        ENGINE_OPENAL_FUNCTIONS(ENGINE_OPENAL_TAKE)
#undef ENGINE_OPENAL_TAKE
        return nullptr;
    });
}

}  // namespace engine::audio::openal
