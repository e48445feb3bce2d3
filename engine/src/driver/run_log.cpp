/*
 * Log text arrives through a sink that the constructor registers: the sink stamps it, folds it
 * into a running hash and hands it to write(), which feeds the stream and the file. say() goes
 * straight to write(), so its lines are printed but not hashed. runHash() starts from the running
 * hash and adds the store's entries, so a log line or store change after the call gives another
 * result.
 */
#include "driver/run_log.h"

#include <variant>

#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/runtime.h"

namespace engine::driver {
namespace {

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

// Takes the hash so far, so calls chain: hashing "ab" and then "c" equals hashing "abc" at once.
std::uint64_t fnv1a(std::uint64_t h, std::string_view bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= kFnvPrime;
    }
    return h;
}

}  // namespace

RunLog::RunLog(const std::filesystem::path& dataDir, std::FILE* out, bool flushEachLine)
    : out_(out), flushEachLine_(flushEachLine), linesHash_(kFnvOffset) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    std::string why;
    const bool logged = file_.open(dataDir / "last-run.log", files::OutFile::Mode::Truncate, why);
    // The sink captures `this`, so it must be removed before the object goes.
    sink_ = log::addSink([this](LogLevel, std::string_view text) {
        double t = runtime_ ? runtime_->realTime() : 0.0;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[%8.3f] ", t);
        std::string line = stamp + std::string(text);
        linesHash_ = fnv1a(fnv1a(linesHash_, line), "\n");
        write(line);
    });
    // Held back until the sink exists, so that the warning itself reaches the output.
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

std::string runHash(const RunLog& log, const PrefStore& store) {
    std::uint64_t h = log.linesHash();
    for (const auto& [key, value] : store.entries()) {
        char number[48];
        if (const int* i = std::get_if<int>(&value)) std::snprintf(number, sizeof number, "%d", *i);
        else std::snprintf(number, sizeof number, "%.9g", static_cast<double>(std::get<float>(value)));
        h = fnv1a(h, (std::holds_alternative<int>(value) ? "int " : "float ") + key + " " + number + "\n");
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

}  // namespace engine::driver
