/*
 * Builds the session that a script's commands share, and runs those commands in order. Driver::run
 * looks up each command's table entry and lets it act on the Session, whose runFrames moves the
 * game on by Driver::kStep a frame. The first exception ends the run with status 1, while a quit
 * request ends it early with status 0.
 */
#include "driver/driver.h"

#include <algorithm>
#include <chrono>

#include "driver/commands.h"
#include "driver/session.h"
#include "engine/scene_event.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/ui/pointer_router.h"
#include "render/gl/font_atlas.h"

namespace engine::driver {
// The log reads its directory from options_ because the parameter has already been moved from, so
// options_ must be declared before runLog_.
Session::Session(DriverOptions options, std::FILE* out)
    : options_(std::move(options)), runLog_(options_.dataDir, out, false) {
    services_ = std::make_unique<PlatformServices>(options_.dataDir, options_.seed);
    RuntimeConfig config;
    config.sceneDir = options_.sceneDir;
    config.firstScene = options_.firstScene;
    config.seed = options_.seed;
    runtime_ = std::make_unique<Runtime>(config);
    runLog_.setRuntime(runtime_.get());
    services_->attach(*runtime_);
    if (options_.windowHost) options_.windowHost->attach(*runtime_);
    else
        runtime_->system<PointerRouter>().setScreenSize(
            {static_cast<float>(options_.screenWidth), static_cast<float>(options_.screenHeight)});
}

Session::~Session() {
    // The log lets go of the runtime before it is destroyed, so a line logged during teardown
    // finds no dangling pointer. The services outlive the runtime, so the save below includes
    // anything the teardown still writes to the store.
    runLog_.setRuntime(nullptr);
    runtime_.reset();
    services_->prefs.save();  // and on exit
    // The store's last words (a save that failed for good) still reach the log.
    services_.reset();
}

void Session::say(const std::string& line) { runLog_.say(line); }

std::string Session::hash() const { return runHash(runLog_, services_->prefs); }

void Session::needBoot() const {
    if (!booted) throw DriverError("the game has not booted yet (add a boot line first)");
}

void Session::runFrames(long long count) {
    Runtime& rt = *runtime_;
    needBoot();
    // A hidden page runs no frames: its game time stands still.
    if (hidden) return;
    // Quit is tested before each frame: if the third of ten frames requests it, the other seven
    // don't run. A count of zero or less runs none.
    for (long long i = 0; i < count && !rt.quitRequested(); ++i) {
        if (options_.windowHost) {
            if (options_.windowHost->closed()) throw DriverError("the window was closed");
            options_.windowHost->frame(Driver::kStep);
        } else {
            rt.frame(Driver::kStep);
        }
        // The release comes after a frame, so that frame still sees the key down. Clearing the
        // flag keeps later frames from releasing it again.
        if (keyUpPending) {
            keyUpPending = false;
            // A tap of a key that `keys` holds leaves it held.
            if (std::find(heldKeys.begin(), heldKeys.end(), Key::Up) == heldKeys.end()) rt.input().releaseKey(Key::Up);
        }
    }
}

const gfx::FontAtlas* Session::font() {
    if (!fontTried_ && !options_.fontFile.empty()) {
        // Set before the load, so a failed load isn't retried and warns only once; callers then
        // get null, as they do with no font file.
        fontTried_ = true;
        try {
            font_ = std::make_unique<gfx::FontAtlas>(gfx::FontAtlas::load(options_.fontFile));
        } catch (const gfx::FontError& e) {
            say("warning: " + std::string(e.what()) + "; text is listed without its ink");
        }
    }
    return font_.get();
}

Object& Session::objectAt(const std::string& path) {
    Object* o = runtime_->find(path);
    if (!o) throw DriverError("no object at " + path);
    return *o;
}

Component& Session::theOne(const ClassInfo& type, const std::function<std::string(std::size_t found)>& wrongCount) {
    std::size_t found = 0;
    Component* only = findOnlyInstance(type, found);
    // The count goes to the caller's wrongCount, which can word none and several differently.
    if (!only) throw DriverError(wrongCount(found) + " in the loaded scenes");
    return *only;
}

Driver::Driver(DriverOptions options, std::FILE* out)
    : out_(out), session_(std::make_unique<Session>(std::move(options), out)) {}

Driver::~Driver() = default;

void Driver::execute(const Command& c) { commandFor(c.op).run(*session_, c); }

int Driver::run(const std::vector<Command>& script) {
    const auto started = std::chrono::steady_clock::now();
    Runtime& rt = session_->runtime();
    for (const Command& c : script) {
        // A quit skips the remaining commands without counting as an error.
        if (rt.quitRequested()) break;
        try {
            execute(c);
        } catch (const std::exception& e) {
            std::fprintf(out_, "# error: script line %d: %s\n", c.line, e.what());
            if (session_->options().hash) session_->say("hash " + session_->hash());
            std::fflush(out_);
            return 1;
        }
    }
    if (rt.quitRequested()) session_->say("quit");
    if (session_->options().frameStats && !session_->options().windowHost) {
        // The game's own run, from the first command to the last: what a bot or
        // a replay pays per session, without the process start.
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        double played = rt.realTime();
        char line[160];
        // For 60 s played in 0.5 s this prints 500.0 ms and 120x; a zero duration prints 0x
        // instead of dividing by zero.
        std::snprintf(line, sizeof line, "frame-stats: %llu frames, %.3f s of play in %.1f ms, %.0fx real time",
                      static_cast<unsigned long long>(rt.frameCount()), played, took * 1000.0,
                      took > 0 ? played / took : 0.0);
        session_->say(line);
    }
    if (session_->options().hash) session_->say("hash " + session_->hash());
    std::fflush(out_);
    return 0;
}

}  // namespace engine::driver
