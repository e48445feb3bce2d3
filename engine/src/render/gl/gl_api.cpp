// Desktop only: the browser build calls WebGL directly.
#define ENGINE_GL_LOADER
#include "render/gl/gl_api.h"

namespace engine::gfx::gl {

Functions api;

namespace {
bool complete = false;
}

bool load(Lookup lookup, std::string& error) {
    if (!lookup) {
        error = "OpenGL ES functions cannot be looked up without a window system";
        return false;
    }
    // Into a copy first: a failed look-up leaves the table in use as it was.
    Functions next;
#define ENGINE_GL_LOOKUP(name)                                                                                         \
    next.name = reinterpret_cast<decltype(next.name)>(lookup(#name));                                                  \
    if (!next.name) {                                                                                                  \
        error = "the OpenGL ES 3.0 driver has no " #name                                                               \
                " (install the Debian packages libgles2 and libgl1-mesa-dri)";                                        \
        return false;                                                                                                  \
    }
    ENGINE_GL_FUNCTIONS(ENGINE_GL_LOOKUP)
#undef ENGINE_GL_LOOKUP
    api = next;
    complete = true;
    return true;
}

bool loaded() { return complete; }

}  // namespace engine::gfx::gl
