// The run's log as the driver and the window print it: every log line as
// `[seconds since boot] text` on the output and in the data folder's
// last-run.log (never through a symlink planted there), from construction to
// destruction.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/file_io.h"

namespace engine {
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

private:
    void write(const std::string& line);

    std::FILE* out_;
    bool flushEachLine_;
    files::OutFile file_;
    int sink_ = 0;
    const Runtime* runtime_ = nullptr;
};

}  // namespace engine::driver
