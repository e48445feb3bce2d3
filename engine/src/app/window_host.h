// Runs a runtime in a window: the backend's events become key presses and
// pointer routing between frames, each display frame runs the runtime's frame
// (its render step draws the scene), and the picture is presented, paced by the
// device's vertical sync or target frame rate.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/window_backend.h"

namespace engine {
class Device;
class Runtime;
class TestAdNetwork;
namespace gfx {
class Renderer;
struct FrameStats;
}  // namespace gfx
namespace driver {
class Recorder;
}
}  // namespace engine

namespace engine::app {

class WindowHost {
public:
    // A frame that took longer than this (a stall, a debugger stop, a dragged
    // window) runs as this long, so the game does not leap ahead.
    static constexpr double kMaxFrameTime = 0.1;

    // The backend is open. With graphics a renderer is made (gfx::GfxError when
    // the GL setup fails); the null backend runs without one. device, when
    // given, sets the pacing of played frames. ads, when given, are drawn over
    // the game, and a full-screen one takes the pointer: its close button ends
    // it, with the reward once it has been watched through.
    // With inPieces the renderer is made empty and set up by setUpNext(),
    // once a frame, before the first frame is played.
    WindowHost(platform::WindowBackend& backend, Runtime& runtime, const std::filesystem::path& fontFile,
               const Device* device = nullptr, TestAdNetwork* ads = nullptr, bool inPieces = false);
    // One piece of the renderer's set-up; true once it is all done.
    bool setUpNext();
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // One display frame at the real time since the last one. False once the
    // game asked to quit.
    bool playFrame();
    // Plays until the window closes or the game quits.
    void play();
    // What play() does before its loop (the frame clock, the frame-rate
    // hold), for a caller that runs playFrame from a loop of its own.
    void beginPlay();
    // Plays as play() does, but every frame is one fixed step of `step`
    // seconds, as a script's frames are, at most one a step of real time (a
    // display faster than that shows some pictures twice; a machine too slow
    // for it plays slower than real time), and the picture keeps its
    // resolution. A recorded session plays so, and its replay matches it.
    // Ends too once `goOn`, asked before each frame, answers false.
    void playFixed(double step, std::function<bool()> goOn = {});
    // One display frame of playFixed; false once the game asked to quit.
    bool playFixedFrame(double step);
    // Hands every input that reaches the game, and every frame run, to the
    // recorder (nullptr: none); it outlives the host or is unset first.
    void setRecorder(driver::Recorder* recorder) { recorder_ = recorder; }
    // One frame of exactly `step` seconds, shown at once (scripted runs).
    void stepFrame(double step);
    // Draws what the window shows now and writes it as a PNG.
    void screenshot(const std::filesystem::path& file);

    std::uint64_t framesShown() const { return framesShown_; }
    // The last frame's figures; nullptr without a renderer.
    const gfx::FrameStats* stats() const;
    int swapInterval() const { return swapInterval_; }

private:
    void runFrame(double dt);
    void render();
    void pace();
    bool adTakesPointer(platform::PointerPhase phase, Vec2 p);

    platform::WindowBackend& backend_;
    Runtime& runtime_;
    const Device* device_;
    TestAdNetwork* ads_;
    driver::Recorder* recorder_ = nullptr;
    std::unique_ptr<gfx::Renderer> renderer_;
    // The render step added to the runtime checks this, so a runtime that
    // outlives its host never draws through a host that is gone.
    std::shared_ptr<bool> alive_;
    bool drawn_ = false;
    double lastTime_ = 0;
    double nextStepDue_ = -1;  // playFixed: when the next step is due in real time
    int swapInterval_ = -1;
    std::uint64_t framesShown_ = 0;
};

}  // namespace engine::app
