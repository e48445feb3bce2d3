/*
 * Presses and releases queue up until beginFrame() shows them for one frame, which endFrame()
 * ends, while the held state changes at once.
 */
#include "engine/input.h"

namespace engine {

void Input::pressKey(Key key) {
    queuedDown_[index(key)] = true;
    held_[index(key)] = true;
}

void Input::releaseKey(Key key) {
    queuedUp_[index(key)] = true;
    held_[index(key)] = false;
}

void Input::beginFrame() {
    down_ = queuedDown_;
    up_ = queuedUp_;
    queuedDown_ = {};
    queuedUp_ = {};
}

void Input::endFrame() {
    down_ = {};
    up_ = {};
}

}  // namespace engine
