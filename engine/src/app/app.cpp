/*
 * Turns the command line into one action and an exit status. parseArgs fills an Args, then runApp
 * tries the modes in a fixed order: help, scene check, level validation, analytics report,
 * progress export or import, and last a play or script run. The first mode asked for returns, so
 * later ones are not looked at. A play or script run parses its script, then takes the data folder
 * lock, and only then hands over to the window or the headless driver. Status 2 marks a command
 * line or script that cannot be used.
 */
#include "engine/app.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/analytics_report.h"
#include "app/data_folder_lock.h"
#include "app/progress_options.h"
#include "core/file_io.h"
#include "driver/driver.h"
#include "engine/runtime.h"
#include "app/window_app.h"
#include "scene/scene_library.h"

namespace engine {
namespace {

// What parseArgs gathered. An empty string means the option was not given, and runApp tests for
// that to choose the mode and to fall back to the default folders.
struct Args {
    bool headless = false;
    bool help = false;
    bool frameStats = false;
    bool validateLevels = false;
    std::string script;
    std::string dataDir;
    std::string sceneDir;
    std::string checkScene;
    std::uint64_t seed = 1;
    // Zero means no --window; parseArgs sets both together or neither.
    int width = 0, height = 0;  // --window WxH
    std::string report, reportOut;  // --report DIR [OUT]
    std::string record;
    bool hash = false;
    // A flag apart from exportFile because FILE is optional: an empty exportFile alone could not
    // tell a bare --export-progress from none at all.
    bool exportProgress = false;
    std::string exportFile, importFile;  // --export-progress [FILE], --import-progress FILE
};

// The caller picks the stream: stdout when the text was asked for or no display was found, stderr
// after a command line error. The format takes four strings, the title and then the name three
// times, so a new %s in the text needs a matching argument at the end.
void usage(const AppInfo& info, std::FILE* to) {
    std::fprintf(to,
                 "%s\n\n"
                 "Play:\n"
                 "  %s                      opens the game in a window\n"
                 "  %s --script FILE        runs a script in the window (fixed 1/60 s step, every frame drawn)\n\n"
                 "Run a script headless (fixed 1/60 s step, as fast as the machine allows):\n"
                 "  %s --headless --script FILE [--data-dir DIR] [--seed N]\n\n"
                 "Other options:\n"
                 "  --scenes DIR            read scene files from DIR\n"
                 "  --check-scene FILE      validate one scene file and exit\n"
                 "  --window WxH            the window's size in pixels (default 1280x720), e.g. 390x844;\n"
                 "                          headless runs lay the screens out for it too\n"
                 "  --frame-stats           print the frame rate and draw calls at exit (in a window), or\n"
                 "                          the run's speed against real time (headless)\n"
                 "  --validate-levels       play every level headless and list what stops one being won\n"
                 "                          (exit status 1 on any problem); reads --scenes DIR\n"
                 "  --report DIR [OUT]      write the analytics report of DIR (a data folder, or a folder of\n"
                 "                          them) as one HTML page, OUT or DIR/report.html, and exit\n"
                 "  --record FILE           play in a window at the fixed step, writing the session as a script to replay\n"
                 "  --hash                  print '# hash HEX' at exit, over the log's lines and the final store\n"
                 "  --export-progress [FILE]\n"
                 "                          print the store of --data-dir as a progress code (PBH1-...), or\n"
                 "                          write it to FILE as a progress file (JSON), and exit\n"
                 "  --import-progress FILE  replace the store of --data-dir with the progress in FILE (a code,\n"
                 "                          a progress file or a prefs.json), and exit; a bad one changes nothing\n"
                 "  --help                  this text\n\n"
                 "Script commands, one a line ('#' starts a comment):\n",
                 info.title.c_str(), info.name.c_str(), info.name.c_str(), info.name.c_str());
    // The command list comes from the driver, so it needs no second copy in the text above.
    for (const std::string& line : driver::commandHelp()) std::fprintf(to, "  %s\n", line.c_str());
}

// Works from left to right and stops at the first bad argument, leaving the reason in error and
// out partly filled, so a caller must not use out after false. When a plain option is repeated,
// the last value wins. The whole line is parsed before runApp acts on --help, so an unknown option
// next to it is still an error.
bool parseArgs(int argc, char** argv, Args& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the value of a. It moves the loop's own i on, so the value is
        // not read again as an option. Whatever comes next is taken, even if it begins with two
        // dashes.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (a == "--headless") out.headless = true;
        else if (a == "--help" || a == "-h") out.help = true;
        else if (a == "--frame-stats") out.frameStats = true;
        else if (a == "--validate-levels") out.validateLevels = true;
        else if (a == "--script") { if (!value(out.script)) return false; }
        else if (a == "--data-dir") { if (!value(out.dataDir)) return false; }
        else if (a == "--scenes") { if (!value(out.sceneDir)) return false; }
        else if (a == "--check-scene") { if (!value(out.checkScene)) return false; }
        else if (a == "--record") { if (!value(out.record)) return false; }
        else if (a == "--hash") out.hash = true;
        else if (a == "--window") {
            std::string s;
            if (!value(s)) return false;
            auto x = s.find('x');
            int w = 0, h = 0;
            bool ok = x != std::string::npos;
            if (ok) {
                // Both numbers must use up their whole side of the first x. For 390x844, x is 3:
                // the first parse has to stop at index 3 and the second at the end, 7. 390x844x2
                // fails because the second parse stops at the next x, and x844 fails because there
                // are no digits before it.
                auto [p1, e1] = std::from_chars(s.data(), s.data() + x, w);
                auto [p2, e2] = std::from_chars(s.data() + x + 1, s.data() + s.size(), h);
                ok = e1 == std::errc() && p1 == s.data() + x && e2 == std::errc() && p2 == s.data() + s.size();
            }
            // A window smaller than a thumb or larger than any screen is a typo.
            if (!ok || w < 64 || h < 64 || w > 16384 || h > 16384) {
                error = "--window takes WIDTHxHEIGHT in pixels, each 64 to 16384, such as 390x844";
                return false;
            }
            out.width = w;
            out.height = h;
        } else if (a == "--seed") {
            std::string s;
            if (!value(s)) return false;
            // The seed is unsigned, so from_chars refuses a minus sign, and a number too large for
            // 64 bits gives an error code instead of wrapping. The end check refuses trailing
            // text: 12ab stops at index 2 of 4.
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out.seed);
            if (ec != std::errc() || p != s.data() + s.size()) {
                error = "--seed takes a whole number";
                return false;
            }
        } else if (a == "--report") {
            if (!value(out.report)) return false;
            // OUT is optional, so the next argument is taken only if it does not begin with two
            // dashes; rfind from position 0 is a plain prefix test. With --report logs --hash,
            // reportOut stays empty and --hash is read as an option on the next turn.
            if (i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0) out.reportOut = argv[++i];
        } else if (a == "--export-progress") {
            out.exportProgress = true;
            if (i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0) out.exportFile = argv[++i];
        } else if (a == "--import-progress") {
            if (!value(out.importFile)) return false;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

// Follows the XDG convention: XDG_DATA_HOME first, then .local/share under HOME, then the current
// folder. A variable that is set but empty counts as unset; otherwise the path would become
// relative to wherever the game was started.
std::filesystem::path defaultDataDir(const AppInfo& info) {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / info.dataFolderName;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / info.dataFolderName;
    return std::filesystem::current_path() / info.dataFolderName;
}

// Scenes beside the executable win over the folder named in AppInfo. The last resort is relative,
// so it depends on the current folder.
std::filesystem::path defaultSceneDir(const AppInfo& info) {
    if (auto installed = app::besideExecutable("scenes"); !installed.empty()) return installed;
    if (!info.sceneDir.empty()) return info.sceneDir;
    return "scenes";
}

// A script or scene file named on the command line: longer than this is no
// file anyone wrote or recorded (the scene loader has its own, same limit).
constexpr std::size_t kMaxGivenFileBytes = 64u << 20;
// How long a second game on the same data folder waits for the first to close.
constexpr std::chrono::seconds kDataFolderPatience{30};

// The file whole, or false with the reason (missing, not a regular file, too
// large) in `why`.
bool readFile(const std::string& path, std::size_t limit, std::string& out, std::string& why) {
    // A missing file gets a fixed short reason here, while for other failures why is passed on as
    // readWhole left it. The return after the switch covers a value outside the enumerators.
    switch (files::readWhole(path, limit, out, why)) {
        case files::ReadResult::Ok: return true;
        case files::ReadResult::Missing: why = "no such file"; return false;
        case files::ReadResult::Failed: return false;
    }
    return false;
}

}  // namespace

int runApp(const AppInfo& info, int argc, char** argv) {
    Args args;
    std::string error;
    if (!parseArgs(argc, argv, args, error)) {
        std::fprintf(stderr, "%s: %s\n\n", info.name.c_str(), error.c_str());
        usage(info, stderr);
        return 2;
    }
    if (args.help) {
        usage(info, stdout);
        return 0;
    }
    // Worked out before the modes because the scene check, the level validation and the runs all
    // use it.
    std::filesystem::path sceneDir = args.sceneDir.empty() ? defaultSceneDir(info) : std::filesystem::path(args.sceneDir);

    if (!args.checkScene.empty()) {
        std::string text, why;
        if (!readFile(args.checkScene, kMaxGivenFileBytes, text, why)) {
            std::fprintf(stderr, "cannot read %s: %s\n", args.checkScene.c_str(), why.c_str());
            return 1;
        }
        // The check builds the scene in a real Runtime with the chosen scene folder, so passing
        // means the scene could be built, not just parsed. A failure arrives as an exception,
        // whose text becomes the message.
        RuntimeConfig config;
        config.sceneDir = sceneDir;
        Runtime runtime(config);
        try {
            engine::sceneLibrary(runtime).buildSceneText(text, args.checkScene);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        std::printf("%s: ok\n", args.checkScene.c_str());
        return 0;
    }

    if (args.validateLevels) {
        // The validator is optional in AppInfo and must be tested before the call. Its result
        // becomes the exit status unchanged.
        if (!info.validateLevels) {
            std::fprintf(stderr, "%s: this build has no level validator\n", info.name.c_str());
            return 2;
        }
        return info.validateLevels(sceneDir);
    }

    if (!args.report.empty()) return report::runReport(args.report, args.reportOut, std::cerr);

    if (args.exportProgress || !args.importFile.empty()) {
        std::filesystem::path dir = args.dataDir.empty() ? defaultDataDir(info) : std::filesystem::path(args.dataDir);
        if (args.exportProgress && !args.importFile.empty()) {
            std::fprintf(stderr, "%s: --export-progress and --import-progress go in separate runs\n", info.name.c_str());
            return 2;
        }
        // These modes return before the lock is taken below, so the folder and the same waiting
        // time are handed to them instead.
        return args.exportProgress ? app::exportProgress(dir, args.exportFile, kDataFolderPatience, stdout, stderr)
                                   : app::importProgress(dir, args.importFile, kDataFolderPatience, stdout, stderr);
    }

    // Either variable being set is enough, whatever its value. Headless runs skip this test, so
    // they work on a machine without a display.
    bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!args.headless && !display) {
        std::fprintf(stdout, "No display found.\n\n");
        usage(info, stdout);
        return 0;
    }
    if (!args.record.empty() && (args.headless || !args.script.empty())) {
        std::fprintf(stderr, "%s: --record records a played window session (without --headless or --script)\n\n",
                     info.name.c_str());
        usage(info, stderr);
        return 2;
    }
    // Past this point a headless run always has a script name, which the choice of run at the end
    // relies on.
    if (args.headless && args.script.empty()) {
        std::fprintf(stderr, "%s: --headless needs --script FILE\n\n", info.name.c_str());
        usage(info, stderr);
        return 2;
    }
    // Filled in for headless runs too, because the lock and the driver options below read the data
    // folder from here.
    app::WindowRunOptions window;
    window.title = info.title;
    window.dataDir = args.dataDir.empty() ? defaultDataDir(info) : std::filesystem::path(args.dataDir);
    window.sceneDir = sceneDir;
    window.firstScene = info.firstScene;
    window.seed = args.seed;
    window.frameStats = args.frameStats;
    window.width = args.width;
    window.height = args.height;
    window.record = args.record;
    window.hash = args.hash;
    // A script is read and checked whole before anything else: a typo fails
    // at once, not after waiting for the data folder.
    std::vector<driver::Command> script;
    if (!args.script.empty()) {
        std::string text, why;
        if (!readFile(args.script, kMaxGivenFileBytes, text, why)) {
            std::fprintf(stderr, "%s: cannot read script %s: %s\n", info.name.c_str(), args.script.c_str(), why.c_str());
            return 2;
        }
        try {
            script = driver::parseScript(text);
        } catch (const driver::ScriptError& e) {
            // Goes to stdout as a # error line, where the script runs also write, unlike the
            // messages on stderr around it.
            std::fprintf(stdout, "# error: script %s %s\n", args.script.c_str(), e.what());
            return 2;
        }
    }
    auto said = [&info](const std::string& line) { std::fprintf(stderr, "%s: %s\n", info.name.c_str(), line.c_str()); };
    // May wait up to kDataFolderPatience. The result stays in scope until runApp returns, so keep
    // it a local of this function and not of an inner block: the runs below must finish before it
    // is destroyed.
    DataFolderLock::Taken folder = DataFolderLock::take(window.dataDir, kDataFolderPatience, said);
    if (folder.inUse) {
        said(folder.why);
        return 1;
    }
    // A folder in use has already ended the run with status 1. Having no lock for another reason
    // only brings a warning, and the game still starts.
    if (!folder.lock) said("warning: " + folder.why + "; playing on without a lock on the data folder");
    if (!args.headless && args.script.empty()) return app::playInWindow(window);
    if (!args.headless) return app::runScriptInWindow(window, script, stdout);
    driver::DriverOptions options;
    options.dataDir = window.dataDir;
    options.sceneDir = sceneDir;
    options.firstScene = info.firstScene;
    options.seed = args.seed;
    options.frameStats = args.frameStats;
    // Without --window the driver keeps its own default size. Testing the width is enough, since
    // parseArgs accepts a size only when both sides are from 64 to 16384.
    if (args.width > 0) {
        options.screenWidth = args.width;
        options.screenHeight = args.height;
    }
    options.fontFile = app::fontFile();
    options.hash = args.hash;
    driver::Driver driver(options, stdout);
    return driver.run(script);
}

}  // namespace engine
