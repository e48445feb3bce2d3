// The game as the headless driver runs it, for tools that play it from code
// (a level check, a bot): the runtime with its stand-in services, fed one
// driver command at a time. A tool's input so takes the very way a script's
// takes (`keys`, `stick`, `press`), and it reads the game's state directly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class PrefStore;
class Runtime;

namespace driver {
class Session;
}

struct HeadlessGameOptions {
    std::filesystem::path dataDir;   // prefs.json and last-run.log go here
    std::filesystem::path sceneDir;
    std::string firstScene;
    std::uint64_t seed = 1;
};

class HeadlessGame {
public:
    // Every log line goes to `out` as the driver prints it ("[seconds] text");
    // a tool that wants quiet hands it a sink of its own.
    HeadlessGame(const HeadlessGameOptions& options, std::FILE* out);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Runs one line of a driver script (a comment or a blank line does
    // nothing). A line that does not parse, or that the driver refuses (no such
    // object, a button not active), throws std::runtime_error with the
    // driver's own reason.
    void command(std::string_view line);

    Runtime& runtime();
    PrefStore& prefs();

    // The fixed step every frame runs at.
    static double step();

private:
    std::unique_ptr<driver::Session> session_;
};

}  // namespace engine
