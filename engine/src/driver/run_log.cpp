#include "driver/run_log.h"

#include "engine/log.h"
#include "engine/runtime.h"

namespace engine::driver {

RunLog::RunLog(const std::filesystem::path& dataDir, std::FILE* out, bool flushEachLine)
    : out_(out), flushEachLine_(flushEachLine) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    std::string why;
    const bool logged = file_.open(dataDir / "last-run.log", files::OutFile::Mode::Truncate, why);
    sink_ = log::addSink([this](LogLevel, std::string_view text) {
        double t = runtime_ ? runtime_->realTime() : 0.0;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[%8.3f] ", t);
        write(stamp + std::string(text));
    });
    if (!logged) log::warning("cannot write last-run.log in " + dataDir.string() + ": " + why);
}

RunLog::~RunLog() { log::removeSink(sink_); }

void RunLog::say(const std::string& line) { write("# " + line); }

void RunLog::write(const std::string& line) {
    std::fprintf(out_, "%s\n", line.c_str());
    if (flushEachLine_) std::fflush(out_);
    std::string why;
    // A full disk loses the file's tail, not the run.
    if (file_.isOpen() && !file_.write(line + "\n", why)) file_.close(why);
}

}  // namespace engine::driver
