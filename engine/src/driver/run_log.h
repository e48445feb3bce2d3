// The run's log as the driver and the window print it: every log line as
// `[seconds since boot] text` on the output and in the data folder's
// last-run.log (never through a symlink planted there), from construction to
// destruction. It keeps a fingerprint of the lines, for --hash.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/file_io.h"

namespace engine {
class PrefStore;
class Runtime;
}

namespace engine::driver {

class RunLog {
public:
    // flushEachLine: a played game usually ends by its window closing or the
    // terminal's interrupt, and its last lines matter most.
    RunLog(const std::filesystem::path& dataDir, std::FILE* out, bool flushEachLine);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // The runtime whose clock stamps the lines; nullptr stamps 0.
    void setRuntime(const Runtime* runtime) { runtime_ = runtime; }
    // A line of the driver's own ("# answer"), unstamped.
    void say(const std::string& line);

    // FNV-1a (64 bits) over every stamped log line as printed, each with its
    // line end. The driver's own "# " answers stay out: they are what a script
    // asked, not what the game did, and a played window gives none.
    std::uint64_t linesHash() const { return linesHash_; }

private:
    void write(const std::string& line);

    std::FILE* out_;
    bool flushEachLine_;
    files::OutFile file_;
    int sink_ = 0;
    const Runtime* runtime_ = nullptr;
    std::uint64_t linesHash_;
};

// The run's fingerprint as --hash prints it (`# hash HEX`, 16 hex digits): the
// log lines' hash carried on over the store's keys and values in key order
// ("int KEY VALUE" / "float KEY VALUE" lines). The store's values, not its
// file, which carries save times.
std::string runHash(const RunLog& log, const PrefStore& store);

}  // namespace engine::driver
