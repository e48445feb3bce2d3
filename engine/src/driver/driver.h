// The headless driver: runs the whole game at a fixed 1/60 s step from a
// script, printing every developer log line as "[seconds] text" and its own
// answers as "# ..." lines.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/script.h"

namespace engine {
class Runtime;
}

namespace engine::driver {

class DriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DriverOptions {
    std::filesystem::path dataDir;
    std::filesystem::path sceneDir;
    std::string firstScene;
    std::uint64_t seed = 1;
    bool window = false;  // screenshots need one
};

class Driver {
public:
    Driver(DriverOptions options, std::FILE* out);
    ~Driver();

    // Runs every command; returns the exit status (0, or 1 after an error line).
    int run(const std::vector<Command>& script);

    static constexpr double kStep = 1.0 / 60.0;

private:
    void execute(const Command& c);
    void runFrames(long long count);
    void say(const std::string& line);

    DriverOptions options_;
    std::FILE* out_;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace engine::driver
