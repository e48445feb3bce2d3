/*
 * Lets a tool play the game without a window, one command text at a time. Every call acts on the
 * same Session, so state carries over, and errors reach the caller as exceptions.
 */
#include "engine/driver/headless_game.h"

#include "driver/commands.h"
#include "driver/session.h"

namespace engine {

HeadlessGame::HeadlessGame(const HeadlessGameOptions& options, std::FILE* out) {
    driver::DriverOptions d;
    d.dataDir = options.dataDir;
    d.sceneDir = options.sceneDir;
    d.firstScene = options.firstScene;
    d.seed = options.seed;
    session_ = std::make_unique<driver::Session>(std::move(d), out);
}

HeadlessGame::~HeadlessGame() = default;

void HeadlessGame::command(std::string_view line) {
    // A ScriptError names "line 1", which means nothing to a tool's caller:
    // the reason alone is kept.
    std::vector<driver::Command> parsed;
    try {
        parsed = driver::parseScript(line);
    } catch (const driver::ScriptError& e) {
        std::string why = e.what();
        const std::string prefix = "line 1: ";
        if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
        throw std::runtime_error(why);
    }
    // Nothing runs unless the whole text parsed. If a command throws, the effects of those before
    // it remain.
    for (const driver::Command& c : parsed) driver::commandFor(c.op).run(*session_, c);
}

Runtime& HeadlessGame::runtime() { return session_->runtime(); }

PrefStore& HeadlessGame::prefs() { return session_->services().prefs; }

double HeadlessGame::step() { return driver::Driver::kStep; }

}  // namespace engine
