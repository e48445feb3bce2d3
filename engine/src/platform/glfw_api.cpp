// Desktop only: the browser build links emscripten's GLFW.
#define ENGINE_GLFW_LOADER
#include "platform/glfw_api.h"

#include "platform/shared_library.h"

namespace engine::platform::glfw {

Functions api;

bool load(std::string& error, const char* library) {
    std::string why;
    void* handle = openLibrary(library, why);
    if (!handle) {
        error = std::string(library) + " cannot be loaded (" + why + "); install the Debian package libglfw3";
        return false;
    }
    // Into a copy first: a failed load leaves the table in use as it was.
    Functions next;
#define ENGINE_GLFW_TAKE(name)                                                                                         \
    if (!takeFunction(handle, #name, next.name)) {                                                                     \
        closeLibrary(handle);                                                                                          \
        error = std::string(library) + " has no " #name "; install the Debian package libglfw3 (3.3 or later)";        \
        return false;                                                                                                  \
    }
    ENGINE_GLFW_FUNCTIONS(ENGINE_GLFW_TAKE)
#undef ENGINE_GLFW_TAKE
    api = next;
    return true;
}

}  // namespace engine::platform::glfw
