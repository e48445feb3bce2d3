// What the desktop and the browser backends share on top of GLFW: the last
// error GLFW reported, the game's keys and starting GLFW (on the desktop that
// first loads its library, platform/glfw_api.h).
#pragma once

#include "platform/glfw_api.h"

#include <string>

#include "engine/input.h"

namespace engine::platform::glfw {

// GLFW reports errors through a callback; the last one explains a failed call.
inline std::string& lastError() {
    static std::string text;
    return text;
}

inline void onError(int, const char* description) { lastError() = description ? description : "unknown error"; }

inline bool mapKey(int key, Key& out) {
    switch (key) {
        case GLFW_KEY_UP: out = Key::Up; return true;
        case GLFW_KEY_DOWN: out = Key::Down; return true;
        case GLFW_KEY_LEFT: out = Key::Left; return true;
        case GLFW_KEY_RIGHT: out = Key::Right; return true;
        case GLFW_KEY_W: out = Key::W; return true;
        case GLFW_KEY_A: out = Key::A; return true;
        case GLFW_KEY_S: out = Key::S; return true;
        case GLFW_KEY_D: out = Key::D; return true;
        case GLFW_KEY_SPACE: out = Key::Space; return true;
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER: out = Key::Enter; return true;
        case GLFW_KEY_ESCAPE: out = Key::Escape; return true;
        default: return false;
    }
}

// Starts GLFW and asks for what every window of ours needs: an OpenGL ES 3.0
// context with a depth buffer. False, with the reason in error, when GLFW
// cannot be loaded or cannot start; `what` names the window system in that reason.
inline bool startForEs3(const char* what, std::string& error) {
    std::string why;
    if (!load(why)) {
        error = std::string("cannot start ") + what + ": " + why;
        return false;
    }
    glfwSetErrorCallback(onError);
    if (!glfwInit()) {
        error = std::string("cannot start ") + what + ": " + lastError();
        return false;
    }
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    return true;
}

}  // namespace engine::platform::glfw
