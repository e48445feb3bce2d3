// Desktop only: the browser build links emscripten's OpenAL.
#define ENGINE_OPENAL_LOADER
#include "audio/openal_api.h"

#include "platform/shared_library.h"

namespace engine::audio::openal {

Functions api;

bool load(std::string& error, const char* library) {
    std::string why;
    void* handle = platform::openLibrary(library, why);
    if (!handle) {
        error = std::string(library) + " cannot be loaded (" + why + "); install the Debian package libopenal1";
        return false;
    }
    // Into a copy first: a failed load leaves the table in use as it was.
    Functions next;
#define ENGINE_OPENAL_TAKE(name)                                                                                       \
    if (!platform::takeFunction(handle, #name, next.name)) {                                                           \
        platform::closeLibrary(handle);                                                                                \
        error = std::string(library) + " has no " #name "; install the Debian package libopenal1";                     \
        return false;                                                                                                  \
    }
    ENGINE_OPENAL_FUNCTIONS(ENGINE_OPENAL_TAKE)
#undef ENGINE_OPENAL_TAKE
    api = next;
    return true;
}

}  // namespace engine::audio::openal
