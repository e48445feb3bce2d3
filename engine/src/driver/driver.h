// The headless driver: runs the whole game at a fixed 1/60 s step from a
// script, printing every developer log line as "[seconds] text" and its own
// answers as "# ..." lines.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/script.h"

namespace engine {
class Runtime;
}

namespace engine::driver {

class Session;

class DriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The window a script runs in: it runs, draws and shows each frame, and takes
// screenshots. Headless runs have none.
class DriverWindow {
public:
    virtual ~DriverWindow() = default;
    // Once, when the driver's runtime is made, before the script's first line.
    virtual void attach(Runtime& runtime) = 0;
    // Runs one frame of `step` seconds and shows it.
    virtual void frame(double step) = 0;
    // Writes what the window shows as a PNG; throws with the reason on failure.
    virtual void screenshot(const std::filesystem::path& file) = 0;
    virtual bool closed() const = 0;
};

struct DriverOptions {
    std::filesystem::path dataDir;
    std::filesystem::path sceneDir;
    std::string firstScene;
    std::uint64_t seed = 1;
    bool window = false;  // screenshots need one
    bool frameStats = false;  // headless: print the run's speed against real time at the end
    DriverWindow* windowHost = nullptr;  // set with window; outlives the driver
    // The screen headless runs lay out for (a window lays out for its own).
    int screenWidth = 1280, screenHeight = 720;
    // The font the `widgets` dump measures text with; none: no ink boxes.
    std::filesystem::path fontFile;
    // Print the run's fingerprint at the end, `# hash HEX` (see runHash).
    bool hash = false;
};

class Driver {
public:
    Driver(DriverOptions options, std::FILE* out);
    ~Driver();

    // Runs every command; returns the exit status (0, or 1 after an error line).
    int run(const std::vector<Command>& script);

    static constexpr double kStep = 1.0 / 60.0;

private:
    // Through the command table's entry for the command's op.
    void execute(const Command& c);

    std::FILE* out_;
    std::unique_ptr<Session> session_;
};

}  // namespace engine::driver
