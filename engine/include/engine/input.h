// Keys and pointer state for the frame. Platform backends (window, browser, the
// headless driver) feed events between frames; behaviours read them during one.
#pragma once

#include <array>
#include <cstdint>

#include "engine/math.h"

namespace engine {

enum class Key : std::uint8_t { Up, Down, Left, Right, W, A, S, D, Space, Enter, Escape, Count };

// Pointer ids as the backends report them. The mouse is pointer 0. Each finger
// on a touch screen is kFirstTouchPointer + n, n >= 0 being the backend's own
// number for that finger, kept from the finger's press to its release; a
// finger lifted frees its id for the next one.
inline constexpr int kMousePointer = 0;
inline constexpr int kFirstTouchPointer = 1;
constexpr bool isTouchPointer(int pointer) { return pointer >= kFirstTouchPointer; }

class Input {
public:
    // True only in the frame after the key went down.
    bool keyDown(Key key) const { return down_[index(key)]; }
    bool keyHeld(Key key) const { return held_[index(key)]; }
    bool keyUp(Key key) const { return up_[index(key)]; }

    // Fed by the backends between frames.
    void pressKey(Key key);
    void releaseKey(Key key);

    // Screen pointer in pixels (origin top left), for widgets and cameras.
    Vec2 pointer() const { return pointer_; }
    void setPointer(Vec2 p) { pointer_ = p; }

    // True once a finger has touched the screen this run: touch controls (the
    // on-screen stick) stay out of a mouse player's way until then.
    bool touchSeen() const { return touchSeen_; }
    void noteTouch() { touchSeen_ = true; }

    // Called by the runtime when a frame ends: one-frame edges reset.
    void endFrame();
    // Moves queued edges into the frame that starts.
    void beginFrame();

private:
    static std::size_t index(Key k) { return static_cast<std::size_t>(k); }
    static constexpr std::size_t kCount = static_cast<std::size_t>(Key::Count);
    std::array<bool, kCount> down_{}, held_{}, up_{};
    std::array<bool, kCount> queuedDown_{}, queuedUp_{};
    Vec2 pointer_{};
    bool touchSeen_ = false;
};

}  // namespace engine
