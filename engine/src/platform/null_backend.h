// A window that is not there: no context, no pixels, a clock that moves only when
// told. Tests drive it by sending the events a real window would report.
#pragma once

#include "platform/window_backend.h"

namespace engine::platform {

class NullBackend final : public WindowBackend {
public:
    bool open(const WindowConfig& config, std::string&) override {
        size_ = {config.width, config.height};
        return true;
    }
    bool hasGraphics() const override { return false; }
    void setEvents(WindowEvents events) override { events_ = std::move(events); }
    FramebufferSize framebufferSize() const override { return size_; }
    void pollEvents() override { ++polls; }
    void present() override { ++presents; }
    void setSwapInterval(int frames) override { swapInterval = frames; }
    bool closeRequested() const override { return closing_; }
    void requestClose() override { closing_ = true; }
    double seconds() const override { return clock; }
    void sleepFor(double s) override {
        slept += s;
        clock += s;
    }
    void run(const std::function<bool()>& frame) override {
        while (!closing_ && frame()) clock += frameSeconds;
    }

    // ---- for tests
    void sendKey(Key key, bool down) const {
        if (events_.key) events_.key(key, down);
    }
    void sendPointer(PointerPhase phase, Vec2 p, int pointer = 0) const {
        if (events_.pointer) events_.pointer(phase, p, pointer);
    }
    void resize(int width, int height) {
        size_ = {width, height};
        if (events_.resized) events_.resized(width, height);
    }

    double clock = 0;
    double frameSeconds = 1.0 / 60.0;  // how far run() moves the clock a frame
    double slept = 0;
    int polls = 0, presents = 0, swapInterval = -1;

private:
    WindowEvents events_;
    FramebufferSize size_;
    bool closing_ = false;
};

}  // namespace engine::platform
