#include "app/window_app.h"

#include <chrono>
#include <csignal>
#include <stdexcept>

#include "services/platform_services.h"
#include "core/file_io.h"
#include "audio/device_backend.h"
#include "driver/driver.h"
#include "driver/recorder.h"
#include "driver/run_log.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/scene_source.h"
#include "engine/services/test_ad_network.h"
#include "render/gl/renderer.h"
#include "app/window_host.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#ifndef PEEKABOO_ASSET_DIR
#define PEEKABOO_ASSET_DIR "assets"
#endif

namespace engine::app {

using platform::WindowBackend;
using platform::WindowConfig;

namespace {

void reportStats(const WindowHost& host, double seconds) {
    const gfx::FrameStats* s = host.stats();
    double fps = seconds > 0 ? static_cast<double>(host.framesShown()) / seconds : 0;
    std::fprintf(stderr, "frame stats: %llu frames in %.2f s, %.1f fps", static_cast<unsigned long long>(host.framesShown()),
                 seconds, fps);
    if (s)
        std::fprintf(stderr, "; last frame: %d draw calls, %d static batches, %d instance groups, %zu triangles",
                     s->drawCalls, s->staticBatches, s->instanceGroups, s->triangles);
    std::fprintf(stderr, "\n");
}

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The driver's window: made when the driver's runtime is, so a GL failure is
// kept here and reported once the driver exists, instead of escaping its
// constructor.
class ScriptWindow final : public driver::DriverWindow {
public:
    explicit ScriptWindow(WindowBackend& backend) : backend_(backend) {}
    void attach(Runtime& runtime) override {
        try {
            audio::useDeviceSound(runtime);
            // Scripts steer the ads with their own commands; the window shows
            // them, and a click on an ad's close button works as in play.
            auto* ads = dynamic_cast<TestAdNetwork*>(runtime.services().ads);
            host_ = std::make_unique<WindowHost>(backend_, runtime, fontFile(), nullptr, ads);
        } catch (const std::exception& e) {
            error_ = e.what();
        }
    }
    void frame(double step) override { host_->stepFrame(step); }
    void screenshot(const std::filesystem::path& file) override { host_->screenshot(file); }
    bool closed() const override { return backend_.closeRequested(); }

    const std::string& error() const { return error_; }
    WindowHost* host() const { return host_.get(); }

private:
    WindowBackend& backend_;
    std::unique_ptr<WindowHost> host_;
    std::string error_;
};

WindowConfig windowConfig(const WindowRunOptions& o) {
    WindowConfig c;
    if (!o.title.empty()) c.title = o.title;
    if (o.width > 0 && o.height > 0) {
        c.width = o.width;
        c.height = o.height;
    }
    return c;
}

}  // namespace

std::filesystem::path besideExecutable(const std::string& folder) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // Beside the binary (a build folder), or where `cmake --install` puts it.
    for (const auto& dir : {exe.parent_path() / folder, exe.parent_path().parent_path() / "share" / kInstallFolder / folder})
        if (std::filesystem::is_directory(dir, ec)) return dir;
    return {};
}

std::filesystem::path assetDir() {
    auto installed = besideExecutable("assets");
    return installed.empty() ? std::filesystem::path(PEEKABOO_ASSET_DIR) : installed;
}

std::filesystem::path fontFile() { return assetDir() / "fonts" / "DejaVuSans-Bold.ttf"; }

namespace {

RuntimeConfig runtimeConfig(const WindowRunOptions& o) {
    RuntimeConfig config;
    config.sceneDir = o.sceneDir;
    config.firstScene = o.firstScene;
    config.seed = o.seed;
    return config;
}

// What a played game holds. In a browser the page's animation frames run the
// game after playInWindow has returned, so it lives on the heap, not the stack.
struct PlayedGame {
    PlayedGame(std::unique_ptr<WindowBackend> window, const WindowRunOptions& options)
        : backend(std::move(window)), runLog(options.dataDir, stdout, true), services(options.dataDir, options.seed),
          runtime(runtimeConfig(options)) {}

    std::unique_ptr<WindowBackend> backend;
    // Log lines as the headless driver prints them, also kept as the last
    // run's log; flushed line by line.
    driver::RunLog runLog;
    PlatformServices services;
    Runtime runtime;
    std::unique_ptr<WindowHost> host;
    // With recording: the script and its file.
    std::unique_ptr<driver::Recorder> recorder;
    files::OutFile recordFile;
};

// The page reads the recording while the game plays on after playInWindow.
const driver::Recorder* liveRecording = nullptr;

// A recorded session ended by the terminal's interrupt still finishes its
// script: the signal only asks the frame loop to stop.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void onInterrupt(int) { interrupted = 1; }

// Starts the recording before boot; false, with the reason, when its file
// cannot be written.
bool startRecording(PlayedGame& game, const WindowRunOptions& options, std::string& why) {
    if (!options.record.empty() && !game.recordFile.open(options.record, files::OutFile::Mode::Truncate, why)) {
        why = "cannot write the recording " + options.record.string() + ": " + why;
        return false;
    }
    driver::Recorder::Sink sink;
    if (game.recordFile.isOpen())
        sink = [&game, file = options.record](const std::string& line) {
            std::string error;
            // A full disk loses the file's tail, not the session.
            if (game.recordFile.isOpen() && !game.recordFile.write(line + "\n", error)) {
                std::fprintf(stderr, "record: cannot write %s: %s\n", file.string().c_str(), error.c_str());
                game.recordFile.close(error);
            }
        };
    game.recorder = std::make_unique<driver::Recorder>(game.runtime, std::move(sink));
    platform::FramebufferSize size = game.backend->framebufferSize();
    game.recorder->begin(game.services, options.seed,
                         {"A played session, recorded in a " + std::to_string(size.width) + "x" +
                              std::to_string(size.height) + " window.",
                          "Replay: peekaboo --headless --script FILE --seed " + std::to_string(options.seed) +
                              " --data-dir EMPTY_FOLDER [--hash]"});
    game.host->setRecorder(game.recorder.get());
    liveRecording = game.recorder.get();
    return true;
}

#ifdef __EMSCRIPTEN__
// Tells the page how far the start has come: web/shell.js keeps its loading
// screen up until the last step, and counts frames only from then on.
EM_JS(void, page_boot_step, (int done, int total), {
    if (Module["onBootStep"]) Module["onBootStep"](done, total);
});

// Whether the player has clicked, tapped or typed on the page yet (web/shell.js).
EM_JS(int, page_had_gesture, (), { return Module["hadGesture"] ? 1 : 0; });

// The page's start, one costly piece an animation frame: between them the
// browser paints its loading screen, takes input and runs its own work, so no
// single task of the start holds the page for long (on a slow phone each of
// these is a good part of a second). main only makes the game's objects.
constexpr int kBootSteps = 5;
// The start's work a frame, in milliseconds: a piece begun past it waits for
// the next frame. A phone four times slower than a desktop still answers
// within about 50 ms.
constexpr double kBootFrameMs = 8;

// One step, or a piece of one; true once the step is done.
bool bootStep(PlayedGame& game, const WindowRunOptions& options, int step) {
    Runtime& runtime = game.runtime;
    PlatformServices& services = game.services;
    switch (step) {
        case 0: {
            // The canvas's WebGL2 context.
            std::string error;
            if (!game.backend->open(windowConfig(options), error)) throw std::runtime_error(error);
            break;
        }
        case 1:
            // The services the first scene asks for. The page's audio context
            // comes with the player's first gesture (playInPage).
            game.runLog.setRuntime(&runtime);
            services.attach(runtime);
            // The browser knows when the device is offline.
            if (!EM_ASM_INT({ return navigator.onLine ? 1 : 0; }))
                services.device.setReachability(Reachability::NotReachable);
            game.host = std::make_unique<WindowHost>(*game.backend, runtime, fontFile(), &services.device, &services.ads,
                                                     true);
            break;
        case 2:
            // Shaders and the font's atlas, a piece a frame.
            return game.host->setUpNext();
        case 3:
            // The first scene read, described and built once, and the
            // objects made from it dropped: the library keeps the
            // description, so the first frame only builds, and the building
            // code has been run (in the browser, compiled) before the frame
            // the player waits for. A scene that cannot be read is said by
            // the first frame's load, as anywhere else.
            if (!options.firstScene.empty() && runtime.scenes()) {
                try {
                    runtime.scenes()->buildScene(options.firstScene);
                } catch (const std::exception&) {
                }
            }
            break;
        default: {
            std::string why;
            if (options.recordInMemory && !startRecording(game, options, why)) throw std::runtime_error(why);
            runtime.boot();
            break;
        }
    }
    return true;
}

int playInPage(const WindowRunOptions& options, std::unique_ptr<WindowBackend> backend) {
    // The page's frames run the game after main has returned: it stays for
    // the page's life, and its store saves itself after every change.
    PlayedGame* game = new PlayedGame(std::move(backend), options);
    const bool fixedStep = options.recordInMemory;
    int step = 0;
    bool soundOn = false;
    // An error in a step reaches the backend's frame, which stops the game
    // and tells the page why.
    game->backend->run([game, options, fixedStep, step, soundOn]() mutable {
        if (step < kBootSteps) {
            // Pieces that came out cheap (a warm browser, a fast machine)
            // share a frame, while the frame has time left.
            const double started = emscripten_get_now();
            do {
                if (bootStep(*game, options, step)) ++step;
            } while (step < kBootSteps && emscripten_get_now() - started < kBootFrameMs);
            page_boot_step(step, kBootSteps);
            if (step == kBootSteps && !fixedStep) game->host->beginPlay();
            return true;
        }
        // The browser keeps a page's sound silent until the player's first
        // click, tap or key, and making its audio context is one of the
        // costliest steps of a start (the browser's audio service starting up):
        // the game plays without a device until that gesture, and its sounds
        // carry on on the device from where they are then.
        if (!soundOn && page_had_gesture()) {
            soundOn = true;
            audio::useDeviceSound(game->runtime);
        }
        // A recorded session plays at the driver's fixed step, as its replay will.
        return fixedStep ? game->host->playFixedFrame(driver::Driver::kStep) : game->host->playFrame();
    });
    return 0;
}
#endif

std::unique_ptr<WindowBackend> makePlayBackend() {
#ifdef __EMSCRIPTEN__
    return platform::makeWebBackend();
#else
    return platform::makeDesktopBackend();
#endif
}

}  // namespace

#ifdef __EMSCRIPTEN__
int playInWindow(const WindowRunOptions& options) { return playInPage(options, makePlayBackend()); }
#else
int playInWindow(const WindowRunOptions& options) { return playInWindow(options, makePlayBackend()); }
#endif

const driver::Recorder* recordedSession() { return liveRecording; }

int playInWindow(const WindowRunOptions& options, std::unique_ptr<WindowBackend> backend) {
    std::string error;
    if (!backend->open(windowConfig(options), error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    auto game = std::make_unique<PlayedGame>(std::move(backend), options);
    Runtime& runtime = game->runtime;
    PlatformServices& services = game->services;
    audio::useDeviceSound(runtime);
    game->runLog.setRuntime(&runtime);
    services.attach(runtime);
    int status = 0;
    try {
        game->host = std::make_unique<WindowHost>(*game->backend, runtime, fontFile(), &services.device, &services.ads);
        const bool recording = !options.record.empty() || options.recordInMemory;
        if (recording && !startRecording(*game, options, error)) throw std::runtime_error(error);
        auto started = std::chrono::steady_clock::now();
        runtime.boot();
        if (recording) {
            std::signal(SIGINT, onInterrupt);
            std::signal(SIGTERM, onInterrupt);
            game->host->playFixed(driver::Driver::kStep, [] { return interrupted == 0; });
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
        } else {
            game->host->play();
        }
        if (options.frameStats) reportStats(*game->host, secondsSince(started));
        if (game->recorder) {
            game->recorder->finish();
            if (game->recordFile.isOpen() && !game->recordFile.close(error))
                std::fprintf(stderr, "record: cannot write %s: %s\n", options.record.string().c_str(), error.c_str());
            else if (!options.record.empty())
                std::fprintf(stderr, "record: %llu frames written to %s\n",
                             static_cast<unsigned long long>(game->recorder->frames()), options.record.string().c_str());
        }
        if (options.hash) game->runLog.say("hash " + driver::runHash(game->runLog, services.prefs));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        status = 1;
    }
    if (game->host) game->host->setRecorder(nullptr);
    liveRecording = nullptr;
    game->host.reset();
    services.prefs.save();
    services.prefs.flush();  // on disk, and any failure in the run's log
    game->runLog.setRuntime(nullptr);
    return status;
}

int runScriptInWindow(const WindowRunOptions& options, const std::vector<driver::Command>& script, std::FILE* out) {
    auto backend = platform::makeDesktopBackend();
    std::string error;
    if (!backend->open(windowConfig(options), error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    ScriptWindow window(*backend);
    driver::DriverOptions d;
    d.dataDir = options.dataDir;
    d.sceneDir = options.sceneDir;
    d.firstScene = options.firstScene;
    d.seed = options.seed;
    d.window = true;
    d.windowHost = &window;
    d.hash = options.hash;
    d.fontFile = fontFile();
    driver::Driver driver(d, out);
    if (!window.error().empty()) {
        std::fprintf(stderr, "error: %s\n", window.error().c_str());
        return 1;
    }
    auto started = std::chrono::steady_clock::now();
    int status = 0;
    try {
        status = driver.run(script);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        status = 1;
    }
    if (options.frameStats) reportStats(*window.host(), secondsSince(started));
    return status;
}

}  // namespace engine::app
