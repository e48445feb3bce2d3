// Desktop only: the browser build links emscripten's GLFW.
#define ENGINE_GLFW_LOADER
#include "platform/glfw_api.h"

#include "platform/shared_library.h"

namespace engine::platform::glfw {

Functions api;

bool load(std::string& error, const char* library) {
    return loadFunctions(library, "libglfw3 (3.3 or later)", api, error, [](void* handle, Functions& next) -> const char* {
// Looks each function up by its own name. The first one not found is returned as the culprit; null
// means all were taken.
#define ENGINE_GLFW_TAKE(name) \
    if (!takeFunction(handle, #name, next.name)) return #name;
        ENGINE_GLFW_FUNCTIONS(ENGINE_GLFW_TAKE)
#undef ENGINE_GLFW_TAKE
        return nullptr;
    });
}

}  // namespace engine::platform::glfw
