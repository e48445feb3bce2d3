// What the driver's commands act on: the game's runtime with its stand-in
// services, the output, and what earlier lines left behind (booted, keys held).
// A Driver owns one for its run; the command table's handlers reach it.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/platform_services.h"
#include "driver/driver.h"
#include "driver/run_log.h"
#include "engine/input.h"
#include "engine/runtime.h"

namespace engine::gfx {
class FontAtlas;
}

namespace engine::driver {

class Session {
public:
    Session(DriverOptions options, std::FILE* out);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const DriverOptions& options() const { return options_; }
    Runtime& runtime() { return *runtime_; }
    PlatformServices& services() { return *services_; }

    // An answer of the driver: "# line" on the output and in last-run.log.
    void say(const std::string& line);
    // The run's fingerprint so far (runHash): the log's lines and the store.
    std::string hash() const;
    void needBoot() const;
    void runFrames(long long count);
    Object& objectAt(const std::string& path);
    // The game's font, read at the first call; nullptr when it cannot be had.
    const gfx::FontAtlas* font();

    // The one live component of `type` in the loaded scenes (the active one
    // and Persistent). None or several is an error, worded by
    // `wrongCount(found)` ("no on-screen stick", "3 on-screen sticks") and
    // ending "in the loaded scenes".
    Component& theOne(const ClassInfo& type, const std::function<std::string(std::size_t found)>& wrongCount);
    template <class T>
    T& theOne(const std::function<std::string(std::size_t found)>& wrongCount) {
        return static_cast<T&>(theOne(T::staticClass(), wrongCount));
    }

    bool booted = false;
    bool keyUpPending = false;
    std::vector<Key> heldKeys;  // by `keys`, until the next `keys`
    bool hidden = false;        // by `hidden on`: no frame runs until `hidden off`

private:
    DriverOptions options_;
    // Made first and gone last, so the store's last words still reach it.
    RunLog runLog_;
    std::unique_ptr<PlatformServices> services_;
    std::unique_ptr<Runtime> runtime_;
    std::unique_ptr<gfx::FontAtlas> font_;
    bool fontTried_ = false;
};

}  // namespace engine::driver
