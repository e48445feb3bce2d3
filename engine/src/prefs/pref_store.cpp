#include "engine/pref_store.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/log.h"

#ifdef __EMSCRIPTEN__
#include "platform/web_storage.h"
#else
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace engine {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A real store is well under a kilobyte; anything this big is not ours, and
// reading it whole could exhaust memory on a small device.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    fs::path out = file;
    out += std::string(suffix);
    return out;
}

// The bits of a float, so NaNs and the two zeros compare as what is stored.
// (memcpy rather than std::bit_cast: the browser build's libc++ lacks it.)
std::uint32_t floatBits(float f) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Keys go into JSON, which holds only Unicode text; refusing a bad key at the
// write keeps one stray key from making every later save fail.
bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07u;
        } else {
            return false;
        }
        if (i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0u) != 0x80u) return false;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// A key as it can be shown in a log line, whatever bytes it holds.
std::string printable(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += ch;
        } else {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out + "\"";
}

std::string shortDump(const Json& j) {
    std::string text = j.dump(-1, ' ', true, Json::error_handler_t::replace);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

// nlohmann prefixes its messages with "[json.exception.parse_error.101] ".
std::string cleanJsonMessage(const std::string& what) {
    if (!what.empty() && what[0] == '[') {
        auto end = what.find("] ");
        if (end != std::string::npos) return what.substr(end + 2);
    }
    return what;
}

enum class ReadResult { Missing, Ok, Bad };

ReadResult readText(const fs::path& file, std::string& text, std::string& why) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        why = errnoText(errno);
        return ReadResult::Bad;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = errnoText(errno);
        ::close(fd);
        return ReadResult::Bad;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return ReadResult::Bad;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxFileBytes) {
        why = "file is " + std::to_string(st.st_size) + " bytes, far too large for a preference store";
        ::close(fd);
        return ReadResult::Bad;
    }
    text.clear();
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = errnoText(errno);
            ::close(fd);
            return ReadResult::Bad;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > kMaxFileBytes) {
            why = "file is far too large for a preference store";
            ::close(fd);
            return ReadResult::Bad;
        }
    }
    ::close(fd);
    return ReadResult::Ok;
}

bool parseStore(const std::string& text, std::map<std::string, PrefStore::Value>& out, std::string& why) {
    out.clear();
    if (text.empty()) {
        why = "the file is empty";
        return false;
    }
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const Json::exception& e) {
        why = cleanJsonMessage(e.what());
        return false;
    }
    if (!doc.is_object()) {
        why = "the top level is not a JSON object";
        return false;
    }
    for (const char* section : {"ints", "floats"}) {
        auto it = doc.find(section);
        if (it != doc.end() && !it->is_object()) {
            why = std::string("\"") + section + "\" is not an object";
            return false;
        }
    }
    if (auto ints = doc.find("ints"); ints != doc.end()) {
        for (const auto& [key, v] : ints->items()) {
            bool ok = false;
            if (v.is_number_integer() && !v.is_number_unsigned()) {
                auto n = v.get<std::int64_t>();
                ok = n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
            } else if (v.is_number_unsigned()) {
                ok = v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
            }
            if (!ok) {
                why = "int " + printable(key) + " is not a 32-bit integer (found " + shortDump(v) + ")";
                return false;
            }
            out.emplace(key, static_cast<int>(v.get<std::int64_t>()));
        }
    }
    if (auto floats = doc.find("floats"); floats != doc.end()) {
        for (const auto& [key, v] : floats->items()) {
            std::optional<float> f;
            if (v.is_number()) {
                double d = v.get<double>();
                if (std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())) f = static_cast<float>(d);
            } else if (v.is_string()) {
                const auto& s = v.get_ref<const std::string&>();
                if (s == "nan") f = std::numeric_limits<float>::quiet_NaN();
                if (s == "inf") f = std::numeric_limits<float>::infinity();
                if (s == "-inf") f = -std::numeric_limits<float>::infinity();
            }
            if (!f) {
                why = "float " + printable(key) + " is not a 32-bit float (found " + shortDump(v) + ")";
                return false;
            }
            if (!out.emplace(key, *f).second) {
                why = "key " + printable(key) + " is both an int and a float";
                return false;
            }
        }
    }
    return true;
}

enum class Load { Missing, Ok, Bad };

Load loadFile(const fs::path& file, std::map<std::string, PrefStore::Value>& out, std::string& why) {
    std::string text;
    switch (readText(file, text, why)) {
        case ReadResult::Missing: return Load::Missing;
        case ReadResult::Bad: return Load::Bad;
        case ReadResult::Ok: break;
    }
    return parseStore(text, out, why) ? Load::Ok : Load::Bad;
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
    return buf;
}

// Moves an unreadable file out of the way under a name that is not taken yet,
// so it is kept for a look later and the next save cannot overwrite it.
std::optional<fs::path> setAside(const fs::path& file, std::string& why) {
    const std::string stamp = utcStamp();
    fs::path target = withSuffix(file, ".corrupt-" + stamp);
    for (int n = 1;; ++n) {
        std::error_code ec;
        bool taken = fs::exists(fs::symlink_status(target, ec));
        if (!taken) break;
        target = withSuffix(file, ".corrupt-" + stamp + "-" + std::to_string(n));
    }
    if (::rename(file.c_str(), target.c_str()) != 0) {
        why = errnoText(errno);
        return std::nullopt;
    }
    return target;
}

#ifndef __EMSCRIPTEN__
// Writes data under a temporary name, syncs it and renames it over target, so
// target is at every moment either its old or its new complete content.
bool replaceDurably(const fs::path& tmp, const fs::path& target, const std::string& data, std::string& why) {
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = "cannot create " + tmp.filename().string() + ": " + errnoText(errno);
        return false;
    }
    auto fail = [&](const std::string& what) {
        why = what + " " + tmp.filename().string() + ": " + errnoText(errno);
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    };
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return fail("cannot sync");
    if (::close(fd) != 0) {
        why = "cannot close " + tmp.filename().string() + ": " + errnoText(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        why = "cannot rename " + tmp.filename().string() + " to " + target.filename().string() + ": " + errnoText(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

// Gives the store file a second name, the last good copy, just before a new
// file replaces it. A second name costs no write and no flush: the file was
// flushed when it was written and is never written again, as every save
// writes a new file and renames it over. False, with why, where the folder
// has no second names (some shared or FAT folders).
bool linkAsCopy(const fs::path& file, const fs::path& copy, std::string& why) {
    const fs::path tmp = withSuffix(copy, ".tmp");
    ::unlink(tmp.c_str());
    if (::link(file.c_str(), tmp.c_str()) != 0) {
        why = "cannot link " + file.filename().string() + " as " + tmp.filename().string() + ": " + errnoText(errno);
        return false;
    }
    if (::rename(tmp.c_str(), copy.c_str()) != 0) {
        why = "cannot rename " + tmp.filename().string() + " to " + copy.filename().string() + ": " + errnoText(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}
#endif

std::string serialize(const std::map<std::string, PrefStore::Value>& values) {
    Json doc = {{"ints", Json::object()}, {"floats", Json::object()}};
    Json& ints = doc["ints"];
    Json& floats = doc["floats"];
    for (const auto& [key, value] : values) {
        if (const int* i = std::get_if<int>(&value)) {
            ints[key] = *i;
        } else {
            float f = std::get<float>(value);
            if (std::isnan(f)) floats[key] = "nan";
            else if (std::isinf(f)) floats[key] = f > 0 ? "inf" : "-inf";
            // float to double is exact, and the double is written with enough
            // digits to read back bit for bit.
            else floats[key] = static_cast<double>(f);
        }
    }
    return doc.dump(2) + "\n";
}

#ifndef __EMSCRIPTEN__
fs::path folderOf(const fs::path& file) {
    fs::path dir = file.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

// Puts one store's text on disk. False when the store is not on disk; true with
// `why` set when it is but the last good copy could not be refreshed. fileGood
// says the file on disk now is a whole store (read whole, or written here).
bool writeStore(const fs::path& file, const std::string& data, bool& fileGood, std::string& why) {
    const fs::path dir = folderOf(file);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        why = "cannot create data folder " + dir.string() + ": " + ec.message();
        return false;
    }
    // One flush a save: the frame loop saves at the end of every frame that
    // changed a value, and each flush holds up the writer (a few hundred
    // microseconds on our machines), which then writes the newest store only.
    // The file is flushed before its rename, so a crash leaves the old or the
    // new store, never a torn one; the previous store, complete and flushed,
    // stays as the last good copy.
    const fs::path tmp = withSuffix(file, ".tmp");
    const fs::path backup = withSuffix(file, ".bak");
    std::string backupWhy;
    bool backupOk = fileGood && linkAsCopy(file, backup, backupWhy);
    if (!replaceDurably(tmp, file, data, why)) return false;
    fileGood = true;
    if (!backupOk) {
        // No good store on disk before this one (the first save, or one set
        // aside as unreadable), or no second names here: the copy is written out.
        backupWhy.clear();
        backupOk = replaceDurably(tmp, backup, data, backupWhy);
    }
    why = backupOk ? std::string() : "could not refresh the last good copy: " + backupWhy;
    return true;
}
#endif

#ifdef __EMSCRIPTEN__
// In a browser the store is one localStorage item named after the store's file
// ("peekaboo-house/prefs.json"), holding the same JSON document the desktop
// file holds. setItem replaces the item whole, so a tab that dies mid-save
// leaves the old or the new store, and no spare copy is needed.

ReadResult readItem(const std::string& key, std::string& text, std::string& why) {
    switch (platform::web::readItem(key, text, why)) {
        case platform::web::ItemRead::Missing: return ReadResult::Missing;
        case platform::web::ItemRead::Refused: why = "the browser refuses its storage: " + why; return ReadResult::Bad;
        case platform::web::ItemRead::Found: break;
    }
    if (text.size() > kMaxFileBytes) {
        why = "the item is far too large for a preference store";
        return ReadResult::Bad;
    }
    return ReadResult::Ok;
}

using platform::web::storageKey;
using platform::web::writeItem;

// A bad item is kept under a name of its own for a look later (when the quota
// allows) and removed, so the game starts with an empty store.
void loadItem(const fs::path& file, std::map<std::string, PrefStore::Value>& values) {
    const std::string key = storageKey(file);
    std::string text, why;
    switch (readItem(key, text, why)) {
        case ReadResult::Missing: values.clear(); return;
        case ReadResult::Ok:
            if (parseStore(text, values, why)) return;
            break;
        case ReadResult::Bad: break;
    }
    values.clear();
    std::string message = "prefs: cannot read localStorage item " + key + " (" + why + "); ";
    if (!text.empty()) {
        const std::string aside = key + ".corrupt-" + utcStamp();
        std::string asideWhy;
        if (writeItem(aside, &text, asideWhy)) message += "kept it as " + aside + "; ";
        else message += "could not keep a copy (" + asideWhy + "); ";
        std::string removeWhy;
        writeItem(key, nullptr, removeWhy);
    }
    message += "starting with an empty store";
    log::error(message);
}
#endif

}  // namespace

struct PrefStore::Outcome {
    std::uint64_t save = 0;  // which handed-over save
    bool saved = false;      // the store is on disk (why may still tell of its spare copy)
    std::string why;
    // Worth a look by the game thread soon: a failure, or a change in what
    // the last write had to say.
    bool notable = false;
};

#ifdef __EMSCRIPTEN__
struct PrefStore::Writer {};
#else
// The file work of one store, on a thread of its own. The game thread hands
// over finished text and takes back outcomes, both under the mutex; the file
// state (file, fileGood, lastWhy) belongs to whoever does the file work: the
// thread once started, before that the game thread.
struct PrefStore::Writer {
    struct Job {
        std::uint64_t save = 0;
        std::string text;
    };

    Writer(fs::path file, bool fileGood) : file(std::move(file)), fileGood(fileGood) {
        // At most the running write and the one queued behind it finish between
        // two looks by the game thread.
        outcomes.reserve(4);
    }

    Outcome write(std::uint64_t save, const std::string& text);
    void run();

    const fs::path file;
    bool fileGood;
    std::string lastWhy;

    std::mutex mutex;
    std::condition_variable wake;  // a job is queued, or stop
    std::condition_variable idle;  // a job finished
    std::optional<Job> queued;
    bool busy = false;
    bool stop = false;
    std::vector<Outcome> outcomes;
    // Set with a notable outcome: dirty() then has the frame loop call save().
    std::atomic<bool> attention{false};
    std::thread thread;

    bool toldNoThread = false;  // game thread only
};

PrefStore::Outcome PrefStore::Writer::write(std::uint64_t save, const std::string& text) {
    Outcome out;
    out.save = save;
    try {
        out.saved = writeStore(file, text, fileGood, out.why);
    } catch (const std::exception& e) {
        out.saved = false;
        out.why = e.what();
    }
    out.notable = !out.saved || out.why != lastWhy;
    lastWhy = out.why;
    return out;
}

void PrefStore::Writer::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stop || queued.has_value(); });
        if (!queued) return;
        Job job = std::move(*queued);
        queued.reset();
        busy = true;
        lock.unlock();
        Outcome outcome = write(job.save, job.text);
        lock.lock();
        busy = false;
        if (outcome.notable) attention = true;
        try {
            outcomes.push_back(std::move(outcome));
        } catch (const std::bad_alloc&) {
            // Beyond the reserved room and out of memory: only a log line is lost.
        }
        idle.notify_all();
    }
}
#endif

PrefStore::~PrefStore() {
    try {
        flush();
    } catch (const std::exception&) {
        // Reporting the last outcome ran out of memory; the file work is done.
    }
#ifndef __EMSCRIPTEN__
    if (writer_ && writer_->thread.joinable()) {
        {
            std::lock_guard lock(writer_->mutex);
            writer_->stop = true;
        }
        writer_->wake.notify_one();
        writer_->thread.join();
    }
#endif
}

PrefStore::PrefStore(std::filesystem::path file) : file_(std::move(file)) {
    if (file_.empty()) return;
    try {
        load();
    } catch (const std::exception& e) {
        // Only memory exhaustion gets here; the game still starts.
        values_.clear();
        log::error("prefs: cannot load " + file_.string() + ": " + e.what() + "; starting with an empty store");
    }
}

void PrefStore::load() {
#ifdef __EMSCRIPTEN__
    loadItem(file_, values_);
    return;
#endif
    std::error_code ec;
    fs::path dir = file_.parent_path();
    if (!dir.empty()) {
        fs::create_directories(dir, ec);
        if (ec) {
            log::error("prefs: cannot create data folder " + dir.string() + ": " + ec.message() +
                       "; values stay in memory until it can be written");
            return;
        }
    }

    std::string why;
    switch (loadFile(file_, values_, why)) {
        case Load::Missing: values_.clear(); return;
        case Load::Ok: fileGood_ = true; return;
        case Load::Bad: break;
    }
    values_.clear();

    std::string message = "prefs: cannot read " + file_.string() + " (" + why + "); ";
    std::string asideWhy;
    if (auto aside = setAside(file_, asideWhy)) message += "moved it aside to " + aside->filename().string() + "; ";
    else message += "could not move it aside (" + asideWhy + "); ";

    const fs::path backup = withSuffix(file_, ".bak");
    std::string backupWhy;
    std::map<std::string, Value> restored;
    switch (loadFile(backup, restored, backupWhy)) {
        case Load::Missing: message += "no last good copy, starting with an empty store"; break;
        case Load::Ok:
            values_ = std::move(restored);
            // Write the recovered values back under the proper name soon.
            dirty_ = true;
            message += "restored " + std::to_string(values_.size()) + " keys from the last good copy " +
                       backup.filename().string();
            break;
        case Load::Bad: {
            message += "the last good copy " + backup.filename().string() + " cannot be read either (" + backupWhy + ")";
            if (auto aside = setAside(backup, asideWhy)) message += ", moved it aside to " + aside->filename().string();
            message += "; starting with an empty store";
            break;
        }
    }
    log::error(message);
}

int PrefStore::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
}

float PrefStore::getFloat(const std::string& key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

bool PrefStore::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void PrefStore::setInt(const std::string& key, int value) { set(key, value); }

void PrefStore::setFloat(const std::string& key, float value) { set(key, value); }

void PrefStore::set(const std::string& key, Value value) {
    if (!isValidUtf8(key)) {
        log::error("prefs: key " + printable(key) + " is not valid UTF-8; the write is refused");
        return;
    }
    auto it = values_.find(key);
    if (it != values_.end() && it->second.index() == value.index()) {
        bool same = std::holds_alternative<int>(value)
                        ? std::get<int>(it->second) == std::get<int>(value)
                        : floatBits(std::get<float>(it->second)) == floatBits(std::get<float>(value));
        if (same) return;
    }
    values_.insert_or_assign(key, value);
    dirty_ = true;
}

void PrefStore::deleteKey(const std::string& key) {
    if (values_.erase(key) != 0) dirty_ = true;
}

void PrefStore::deleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

void PrefStore::save() {
    takeOutcomes();
    if (!dirty_) return;
    if (file_.empty()) {
        dirty_ = false;
        return;
    }
    try {
        std::string text = serialize(values_);
#ifdef __EMSCRIPTEN__
        // The page has no threads to spare, and setItem is quick: saved here.
        const std::uint64_t save = ++handedOver_;
        dirty_ = false;
        std::string refused;
        if (writeItem(storageKey(file_), &text, refused)) report(Outcome{save, true, {}, false});
        else report(Outcome{save, false, "the browser's storage refused it: " + refused, true});
#else
        handOver(std::move(text));
#endif
    } catch (const std::exception& e) {
        // Only memory exhaustion gets here; the values wait for the next save.
        dirty_ = true;
        report(Outcome{handedOver_, false, e.what(), true});
    }
}

void PrefStore::flush() {
#ifndef __EMSCRIPTEN__
    if (writer_) {
        std::unique_lock lock(writer_->mutex);
        writer_->idle.wait(lock, [this] { return !writer_->queued && !writer_->busy; });
    }
#endif
    takeOutcomes();
}

bool PrefStore::dirty() const {
#ifndef __EMSCRIPTEN__
    if (writer_ && writer_->attention.load()) return true;
#endif
    return dirty_;
}

#ifdef __EMSCRIPTEN__
void PrefStore::handOver(std::string) {}

void PrefStore::takeOutcomes() {}
#else
void PrefStore::handOver(std::string text) {
    if (!writer_) writer_ = std::make_unique<Writer>(file_, fileGood_);
    Writer& w = *writer_;
    const std::uint64_t save = ++handedOver_;
    dirty_ = false;
    if (!w.thread.joinable()) {
        try {
            w.thread = std::thread([&w] { w.run(); });
        } catch (const std::system_error& e) {
            // A process out of threads still saves, on this thread; the next
            // save asks for the thread again.
            if (!w.toldNoThread) log::warning(std::string("prefs: no writer thread (") + e.what() + "); saving on the game thread");
            w.toldNoThread = true;
            report(w.write(save, text));
            return;
        }
    }
    {
        std::lock_guard lock(w.mutex);
        // A write that has not started yet is stale: this text holds all of it.
        w.queued = Writer::Job{save, std::move(text)};
    }
    w.wake.notify_one();
}

void PrefStore::takeOutcomes() {
    if (!writer_) return;
    std::vector<Outcome> finished;
    {
        std::lock_guard lock(writer_->mutex);
        if (writer_->outcomes.empty()) return;
        finished.reserve(writer_->outcomes.size());
        for (Outcome& o : writer_->outcomes) finished.push_back(std::move(o));
        // clear() keeps the room the writer reserved, so posting never allocates.
        writer_->outcomes.clear();
        writer_->attention = false;
    }
    for (const Outcome& o : finished) report(o);
}
#endif

void PrefStore::report(const Outcome& outcome) {
    const std::string& why = outcome.why;
    if (outcome.saved) {
        if (!why.empty()) {
            // The store itself is safe; only the spare copy is behind.
            if (why != saveError_) log::warning("prefs: saved " + file_.string() + " but " + why);
            saveError_ = why;
        } else if (!saveError_.empty()) {
            log::line("prefs: saving " + file_.string() + " works again");
            saveError_.clear();
        }
        return;
    }
    // The values are all still in memory; a later save on its way carries them,
    // else the store asks the frame loop to try again.
    if (outcome.save == handedOver_) dirty_ = true;
    if (why != saveError_)
        log::error("prefs: cannot save " + file_.string() + ": " + why + "; values are kept in memory and saved later");
    saveError_ = why;
}

}  // namespace engine
