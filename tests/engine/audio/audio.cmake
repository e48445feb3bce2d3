# Tests of this module.
target_sources(engine_tests PRIVATE engine/audio/clip_synth_test.cpp engine/audio/openal_api_test.cpp
                                    engine/audio/voice_mixer_test.cpp)

# The OpenAL output, in a program of its own: OpenAL reads the drivers it may use
# from the environment once per process, so the same cases run twice, once on the
# null device and once where no device can open (nor the library, in one case).
add_executable(audio_device_tests engine/audio/openal_backend_test.cpp)
target_link_libraries(audio_device_tests PRIVATE test_support engine game GTest::gtest_main peekaboo_warnings)
gtest_discover_tests(audio_device_tests TEST_FILTER "OpenAl.*" PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null"
                     DISCOVERY_MODE PRE_TEST)
gtest_discover_tests(audio_device_tests TEST_FILTER "NoDevice.*" PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=nonexistent"
                     DISCOVERY_MODE PRE_TEST)

# The game's mix: a scripted session of the real scenes through the offline mix.
peekaboo_tests(sound_mix_tests engine/audio/session_mix_test.cpp)
target_compile_definitions(sound_mix_tests PRIVATE PEEKABOO_GAME_SCENES="${PROJECT_SOURCE_DIR}/scenes")
