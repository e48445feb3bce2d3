// The window system's library, opened at run time. The cases need no display:
// they only open the library and call what works before GLFW starts.
#include <gtest/gtest.h>

#include <string>

#define ENGINE_GLFW_LOADER  // the table by its members' names
#include "platform/glfw_api.h"

namespace glfw = engine::platform::glfw;

namespace {

int lastErrorCode = 0;

TEST(GlfwLibrary, OpensAndItsFunctionsCanBeCalled) {
    std::string error;
    ASSERT_TRUE(glfw::load(error)) << error;
    // Two real calls into the library: before glfwInit it answers with an error.
    glfw::api.glfwSetErrorCallback([](int code, const char*) { lastErrorCode = code; });
    EXPECT_EQ(glfw::api.glfwGetTime(), 0.0);
    EXPECT_EQ(lastErrorCode, GLFW_NOT_INITIALIZED);
    glfw::api.glfwSetErrorCallback(nullptr);
}

TEST(GlfwLibrary, AFailedLoadNamesTheLibraryAndKeepsWhatWasLoaded) {
    std::string error;
    ASSERT_TRUE(glfw::load(error)) << error;
    const auto init = glfw::api.glfwInit;
    struct Case {
        const char* library;
        const char* says;
    };
    for (const Case& c : {Case{"libpeekaboo-missing.so.3", "libpeekaboo-missing.so.3 cannot be loaded ("},
                          // a library that opens but is not GLFW
                          Case{"libm.so.6", "libm.so.6 has no glfw"}}) {
        SCOPED_TRACE(c.library);
        error.clear();
        EXPECT_FALSE(glfw::load(error, c.library));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find("install the Debian package libglfw3"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        EXPECT_EQ(glfw::api.glfwInit, init);
    }
}

}  // namespace
