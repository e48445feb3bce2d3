// The renderer's GL functions, looked up at run time. Without a window the
// look-up goes to the GL ES library itself, which holds every ES 3.0 function:
// a misspelt or non-ES name in our list fails here, not only in a window.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "render/gl/gl_api.h"
#include "render/gl/renderer.h"

namespace gl = engine::gfx::gl;

namespace {

void* glesLibrary() {
    static void* library = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
    return library;
}

gl::Proc fromGles(const char* name) { return reinterpret_cast<gl::Proc>(dlsym(glesLibrary(), name)); }

// A driver without instanced drawing.
gl::Proc withoutInstancing(const char* name) {
    return std::string(name) == "glDrawArraysInstanced" ? nullptr : fromGles(name);
}

TEST(GlFunctions, EveryFunctionOfTheListIsFoundInGlEs) {
    ASSERT_NE(glesLibrary(), nullptr) << dlerror();
    std::string error;
    EXPECT_TRUE(gl::load(fromGles, error)) << error;
    EXPECT_TRUE(gl::loaded());
}

TEST(GlFunctions, AMissingFunctionIsNamedAndTheTableStays) {
    ASSERT_NE(glesLibrary(), nullptr) << dlerror();
    std::string error;
    ASSERT_TRUE(gl::load(fromGles, error)) << error;
    const auto clear = glClear;

    EXPECT_FALSE(gl::load(withoutInstancing, error));
    EXPECT_NE(error.find("glDrawArraysInstanced"), std::string::npos) << error;
    EXPECT_NE(error.find("libgles2"), std::string::npos) << error;
    EXPECT_NE(error.find("libgl1-mesa-dri"), std::string::npos) << error;
    EXPECT_FALSE(gl::load(nullptr, error));
    EXPECT_TRUE(gl::loaded());
    EXPECT_EQ(glClear, clear);
    EXPECT_NE(glDrawArraysInstanced, nullptr);
}

// Before any window (nothing looked up, or no context current) the renderer
// refuses to start, without calling into GL on its way out.
TEST(GlFunctions, ARendererWithoutAContextFailsCleanly) {
    EXPECT_THROW(engine::gfx::Renderer renderer(""), engine::gfx::GfxError);
}

}  // namespace
