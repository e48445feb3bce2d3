// GLFW, the desktop's window system. The desktop build opens it at run time,
// when a window is first wanted, so a headless run never maps it (nor X11 and
// the GL libraries behind it); the browser build links emscripten's GLFW.
//
// Code that includes this header writes GLFW calls as usual (`glfwInit()`): on
// the desktop each name is a macro reading the loaded pointer.
#pragma once

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <string>

namespace engine::platform::glfw {

inline constexpr const char* kLibrary = "libglfw.so.3";

#ifdef __EMSCRIPTEN__
inline bool load(std::string&, const char* = kLibrary) { return true; }
#else
// Opens `library` and takes every function of the list from it. False, with
// the library and what to install in error, when it is missing or lacks one;
// the functions loaded before stay in use then.
bool load(std::string& error, const char* library = kLibrary);
#endif

}  // namespace engine::platform::glfw

#ifndef __EMSCRIPTEN__

// Exactly the functions the desktop backend uses; a call missing from the list
// (or its macro below) fails the link, since GLFW is not linked.
#define ENGINE_GLFW_FUNCTIONS(X)                                                                                       \
    X(glfwCreateWindow) X(glfwDefaultWindowHints) X(glfwDestroyWindow) X(glfwGetCursorPos)                             \
    X(glfwGetFramebufferSize) X(glfwGetProcAddress) X(glfwGetTime) X(glfwGetWindowSize)                                \
    X(glfwGetWindowUserPointer) X(glfwInit) X(glfwMakeContextCurrent) X(glfwPollEvents)                                \
    X(glfwSetCursorPosCallback) X(glfwSetErrorCallback) X(glfwSetFramebufferSizeCallback) X(glfwSetKeyCallback)        \
    X(glfwSetMouseButtonCallback) X(glfwSetWindowShouldClose) X(glfwSetWindowUserPointer) X(glfwSwapBuffers)           \
    X(glfwSwapInterval) X(glfwTerminate) X(glfwWindowHint) X(glfwWindowShouldClose)

namespace engine::platform::glfw {

struct Functions {
#define ENGINE_GLFW_SLOT(name) decltype(&::name) name = nullptr;
    ENGINE_GLFW_FUNCTIONS(ENGINE_GLFW_SLOT)
#undef ENGINE_GLFW_SLOT
};

extern Functions api;

}  // namespace engine::platform::glfw

// The loader fills the table by these names, so it does without the macros.
#ifndef ENGINE_GLFW_LOADER
#define ENGINE_GLFW(name) (::engine::platform::glfw::api.name)
#define glfwCreateWindow ENGINE_GLFW(glfwCreateWindow)
#define glfwDefaultWindowHints ENGINE_GLFW(glfwDefaultWindowHints)
#define glfwDestroyWindow ENGINE_GLFW(glfwDestroyWindow)
#define glfwGetCursorPos ENGINE_GLFW(glfwGetCursorPos)
#define glfwGetFramebufferSize ENGINE_GLFW(glfwGetFramebufferSize)
#define glfwGetProcAddress ENGINE_GLFW(glfwGetProcAddress)
#define glfwGetTime ENGINE_GLFW(glfwGetTime)
#define glfwGetWindowSize ENGINE_GLFW(glfwGetWindowSize)
#define glfwGetWindowUserPointer ENGINE_GLFW(glfwGetWindowUserPointer)
#define glfwInit ENGINE_GLFW(glfwInit)
#define glfwMakeContextCurrent ENGINE_GLFW(glfwMakeContextCurrent)
#define glfwPollEvents ENGINE_GLFW(glfwPollEvents)
#define glfwSetCursorPosCallback ENGINE_GLFW(glfwSetCursorPosCallback)
#define glfwSetErrorCallback ENGINE_GLFW(glfwSetErrorCallback)
#define glfwSetFramebufferSizeCallback ENGINE_GLFW(glfwSetFramebufferSizeCallback)
#define glfwSetKeyCallback ENGINE_GLFW(glfwSetKeyCallback)
#define glfwSetMouseButtonCallback ENGINE_GLFW(glfwSetMouseButtonCallback)
#define glfwSetWindowShouldClose ENGINE_GLFW(glfwSetWindowShouldClose)
#define glfwSetWindowUserPointer ENGINE_GLFW(glfwSetWindowUserPointer)
#define glfwSwapBuffers ENGINE_GLFW(glfwSwapBuffers)
#define glfwSwapInterval ENGINE_GLFW(glfwSwapInterval)
#define glfwTerminate ENGINE_GLFW(glfwTerminate)
#define glfwWindowHint ENGINE_GLFW(glfwWindowHint)
#define glfwWindowShouldClose ENGINE_GLFW(glfwWindowShouldClose)
#endif  // ENGINE_GLFW_LOADER

#endif  // __EMSCRIPTEN__
