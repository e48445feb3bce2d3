// Times the frames of a script run in a window: `frame_timer --script FILE
// --data-dir DIR [--scenes DIR] [--last N] [--draw-from F]` runs the game as
// `peekaboo --script` does and prints the median and slowest frame of the last N
// frames (all of them without --last), measured from the start of a frame to its
// present. With --draw-from the frames before frame F run undrawn, as fast as
// headless ones, so a late phase is reached quickly. Run it
// under taskset with LP_NUM_THREADS to see what a small machine makes of a phase
// of the game; seeking_fps.sh does that for the seeking phase.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/script.h"
#include "engine/runtime.h"
#include "engine/services/test_ad_network.h"
#include "app/window_app.h"
#include "platform/window_backend.h"
#include "app/window_host.h"

namespace {

using Clock = std::chrono::steady_clock;

// The process's processor time, every thread's (the software rasteriser's too):
// on a busy machine it tells more about a frame's cost than the clock on the wall.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class TimedWindow final : public engine::driver::DriverWindow {
public:
    explicit TimedWindow(engine::platform::WindowBackend& backend) : backend_(backend) {}
    void attach(engine::Runtime& runtime) override {
        runtime_ = &runtime;
        if (drawFrom == 0) makeHost();
    }
    void frame(double step) override {
        if (!host_) {
            if (++undrawn_ < drawFrom) {
                runtime_->frame(step);
                return;
            }
            makeHost();
        }
        auto start = Clock::now();
        double cpuStart = cpuSeconds();
        host_->stepFrame(step);
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        cpu.push_back(cpuSeconds() - cpuStart);
    }
    void screenshot(const std::filesystem::path& file) override { host_->screenshot(file); }
    bool closed() const override { return backend_.closeRequested(); }

    std::vector<double> times, cpu;
    long long drawFrom = 0;

private:
    void makeHost() {
        auto* ads = dynamic_cast<engine::TestAdNetwork*>(runtime_->services().ads);
        host_ = std::make_unique<engine::app::WindowHost>(
            backend_, *runtime_, engine::app::assetDir() / "fonts" / "DejaVuSans-Bold.ttf", nullptr, ads);
    }
    engine::Runtime* runtime_ = nullptr;
    long long undrawn_ = 0;
    engine::platform::WindowBackend& backend_;
    std::unique_ptr<engine::app::WindowHost> host_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string script, dataDir = "frame-timer-data", sceneDir;
    std::size_t last = 0;
    long long drawFrom = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--script") script = argv[i + 1];
        else if (a == "--data-dir") dataDir = argv[i + 1];
        else if (a == "--scenes") sceneDir = argv[i + 1];
        else if (a == "--last") last = static_cast<std::size_t>(std::atol(argv[i + 1]));
        else if (a == "--draw-from") drawFrom = std::atoll(argv[i + 1]);
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (script.empty()) {
        std::fprintf(stderr, "usage: frame_timer --script FILE [--data-dir DIR] [--scenes DIR] [--last N] [--draw-from F]\n");
        return 2;
    }
    std::ifstream in(script);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", script.c_str());
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<engine::driver::Command> commands;
    try {
        commands = engine::driver::parseScript(text.str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", script.c_str(), e.what());
        return 2;
    }

    auto backend = engine::platform::makeDesktopBackend();
    std::string error;
    if (!backend->open({}, error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    TimedWindow window(*backend);
    window.drawFrom = drawFrom;
    engine::driver::DriverOptions options;
    options.dataDir = dataDir;
    options.sceneDir = sceneDir.empty() ? std::filesystem::path(PEEKABOO_SCENE_DIR) : std::filesystem::path(sceneDir);
    options.firstScene = "Splash";
    options.window = true;
    options.windowHost = &window;
    std::FILE* devnull = std::fopen("/dev/null", "w");
    int status = 1;
    {
        engine::driver::Driver driver(options, devnull ? devnull : stdout);
        try {
            status = driver.run(commands);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error: %s\n", e.what());
        }
    }
    if (devnull) std::fclose(devnull);

    std::vector<double> t = window.times, cpu = window.cpu;
    if (last > 0 && last < t.size()) {
        t.erase(t.begin(), t.end() - static_cast<std::ptrdiff_t>(last));
        cpu.erase(cpu.begin(), cpu.end() - static_cast<std::ptrdiff_t>(last));
    }
    if (t.empty()) {
        std::fprintf(stderr, "no frames were run\n");
        return 1;
    }
    std::sort(t.begin(), t.end());
    std::sort(cpu.begin(), cpu.end());
    double median = t[t.size() / 2], slowest = t.back();
    std::printf("%zu frames: median %.2f ms (%.1f fps), slowest %.2f ms; processor time median %.2f ms a frame\n",
                t.size(), median * 1000, 1 / median, slowest * 1000, cpu[cpu.size() / 2] * 1000);
    return status;
}
