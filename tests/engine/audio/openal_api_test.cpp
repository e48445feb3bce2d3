// The sound device's library, opened at run time. No device is opened here
// (openal_backend_test.cpp does that, in a program of its own).
#include <gtest/gtest.h>

#include <string>

#define ENGINE_OPENAL_LOADER  // the table by its members' names
#include "audio/openal_api.h"

namespace openal = engine::audio::openal;

namespace {

TEST(OpenAlLibrary, OpensAndItsFunctionsCanBeCalled) {
    std::string error;
    ASSERT_TRUE(openal::load(error)) << error;
    // A real call into the library: nothing has made a context current.
    EXPECT_EQ(openal::api.alcGetCurrentContext(), nullptr);
}

TEST(OpenAlLibrary, AFailedLoadNamesTheLibraryAndKeepsWhatWasLoaded) {
    std::string error;
    ASSERT_TRUE(openal::load(error)) << error;
    const auto open = openal::api.alcOpenDevice;
    struct Case {
        const char* library;
        const char* says;
    };
    for (const Case& c : {Case{"libpeekaboo-missing.so.1", "libpeekaboo-missing.so.1 cannot be loaded ("},
                          Case{"libm.so.6", "libm.so.6 has no al"}}) {
        SCOPED_TRACE(c.library);
        error.clear();
        EXPECT_FALSE(openal::load(error, c.library));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find("install the Debian package libopenal1"), std::string::npos) << error;
        EXPECT_EQ(openal::api.alcOpenDevice, open);
    }
}

}  // namespace
