#include "platform/shared_library.h"

#include <dlfcn.h>

namespace engine::platform {

void* openLibrary(const char* file, std::string& error) {
    // Every function is bound now, so a library too old for the game fails here
    // rather than at its first call in the middle of a frame.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : std::string(file) + " cannot be loaded";
    }
    return library;
}

void* librarySymbol(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

void closeLibrary(void* library) {
    if (library) dlclose(library);
}

}  // namespace engine::platform
