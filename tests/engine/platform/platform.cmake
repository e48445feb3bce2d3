# Tests of this module.
target_sources(engine_tests PRIVATE engine/platform/glfw_api_test.cpp)
