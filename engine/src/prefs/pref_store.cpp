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

#include "core/file_io.h"
#endif

namespace engine {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A real store is well under a kilobyte; anything this big is not ours, and
// reading it whole could exhaust memory on a small device. Saves keep under it
// too, so the game never writes a store it would refuse at the next start.
constexpr std::size_t kMaxFileBytes = 16u << 20;

// A store nests two levels ({"ints": {key: 1}}). The parser builds and frees
// values without recursion, but turning a value back into text (error lines)
// recurses once a level: a file of 100,000 brackets would overflow the stack
// (the browser's already at 20,000). Deeper files are refused before parsing.
constexpr int kMaxDepth = 64;

// Bytes of a key or a value shown in a log line, whatever their size.
constexpr std::size_t kShownBytes = 40;
// Keys that do not read, named one by one in the load line before the rest
// are only counted.
constexpr std::size_t kNamedKeys = 3;
// A parser message quotes the token it stopped at, which may be the whole file.
constexpr std::size_t kMessageBytes = 200;

std::string sizeLimitText() { return std::to_string(kMaxFileBytes >> 20) + " MiB"; }

std::string countOf(std::size_t n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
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

// Text as it can be shown in a log line, whatever bytes it holds: printable
// ASCII as is, every other byte as \xNN (quotes and backslashes too when the
// text is shown between quotes), and no more than `limit` bytes of it.
std::string escaped(std::string_view s, std::size_t limit, bool quoted) {
    std::string out;
    for (std::size_t i = 0; i < s.size() && i < limit; ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F && !(quoted && (c == '"' || c == '\\'))) {
            out += s[i];
        } else {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    if (s.size() > limit) out += "...";
    return out;
}

// A key as it can be shown in a log line.
std::string printable(std::string_view s) { return "\"" + escaped(s, kShownBytes, true) + "\""; }

void appendShort(const Json& j, std::string& out, int depth);

void appendShortString(std::string_view s, std::string& out) {
    // Only the part that can be shown is turned into JSON text; a cut through a
    // UTF-8 sequence is shown as a replacement character.
    Json piece = std::string(s.substr(0, kShownBytes));
    out += piece.dump(-1, ' ', true, Json::error_handler_t::replace);
}

// Appends the value's JSON text until the line has enough: the work is bounded
// by what is shown, not by the size of the value (a 16 MiB array, say).
void appendShort(const Json& j, std::string& out, int depth) {
    if (out.size() > kShownBytes) return;
    if (depth > kMaxDepth) {
        out += "...";
        return;
    }
    switch (j.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = j.begin(); it != j.end() && out.size() <= kShownBytes; ++it) {
                if (!first) out += ',';
                first = false;
                appendShortString(it.key(), out);
                out += ':';
                appendShort(*it, out, depth + 1);
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (auto it = j.begin(); it != j.end() && out.size() <= kShownBytes; ++it) {
                if (!first) out += ',';
                first = false;
                appendShort(*it, out, depth + 1);
            }
            out += ']';
            break;
        }
        case Json::value_t::string: appendShortString(j.get_ref<const std::string&>(), out); break;
        default: out += j.dump(); break;  // a number, true, false or null
    }
}

std::string shortDump(const Json& j) {
    std::string text;
    appendShort(j, text, 0);
    if (text.size() > kShownBytes) text = text.substr(0, kShownBytes - 3) + "...";
    return text;
}

// nlohmann prefixes its messages with "[json.exception.parse_error.101] ", and
// quotes the token it stopped at, which may be any bytes and any length.
std::string cleanJsonMessage(const std::string& what) {
    std::string_view text = what;
    if (!text.empty() && text[0] == '[') {
        auto end = text.find("] ");
        if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return escaped(text, kMessageBytes, false);
}

// Whether brackets outside strings nest deeper than `limit`: one pass, no
// recursion. Strings are skipped as the parser reads them, so up to the point
// where the parser would stop at a fault, the depth counted here is its own.
bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > limit) return true;
                break;
            case ']':
            case '}': --depth; break;
            default: break;
        }
    }
    return false;
}

// What one store's text holds: the keys that read, and the keys dropped for
// holding a value of the wrong kind (the first few named, all counted).
struct StoreText {
    std::map<std::string, PrefStore::Value> values;
    std::vector<std::string> dropped;
    std::size_t droppedCount = 0;

    void drop(std::string reason) {
        if (dropped.size() < kNamedKeys) dropped.push_back(std::move(reason));
        ++droppedCount;
    }
};

std::optional<int> readInt(const Json& v) {
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return static_cast<int>(n);
    } else if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) return static_cast<int>(n);
    }
    return std::nullopt;
}

std::optional<float> readFloat(const Json& v) {
    if (v.is_number()) {
        double d = v.get<double>();
        if (std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())) return static_cast<float>(d);
    } else if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "nan") return std::numeric_limits<float>::quiet_NaN();
        if (s == "inf") return std::numeric_limits<float>::infinity();
        if (s == "-inf") return -std::numeric_limits<float>::infinity();
    }
    return std::nullopt;
}

// False, with why, when the text is not a store at all: then it is set aside
// whole. A store of ours with a few values of the wrong kind (a hand edit, a
// tool) reads, and only those keys are dropped.
bool parseStore(const std::string& text, StoreText& out, std::string& why) {
    out = StoreText{};
    if (text.empty()) {
        why = "the file is empty";
        return false;
    }
    if (nestsDeeperThan(text, kMaxDepth)) {
        why = "it nests more than " + std::to_string(kMaxDepth) + " levels deep, and a store nests 2";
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
    // Anything else at the top is some other layout (an older game's flat
    // {"TotalCoins": 5}, another program's file): reading it as an empty store
    // would let the next save wipe it.
    std::size_t unknown = 0;
    std::string firstUnknown;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() == "ints" || it.key() == "floats") continue;
        if (unknown++ == 0) firstUnknown = it.key();
    }
    if (unknown != 0) {
        why = "unknown member " + printable(firstUnknown) +
              (unknown > 1 ? " and " + std::to_string(unknown - 1) + " more" : std::string()) +
              ": a store holds only \"ints\" and \"floats\"";
        return false;
    }
    const Json* sections[2] = {nullptr, nullptr};
    const char* names[2] = {"ints", "floats"};
    for (int s = 0; s < 2; ++s) {
        auto it = doc.find(names[s]);
        if (it == doc.end()) continue;
        if (!it->is_object()) {
            why = std::string("\"") + names[s] + "\" is not an object";
            return false;
        }
        sections[s] = &*it;
    }
    const Json* ints = sections[0];
    const Json* floats = sections[1];
    if (ints) {
        for (auto it = ints->begin(); it != ints->end(); ++it) {
            const std::string& key = it.key();
            // Which of the two is meant cannot be told; neither is kept.
            if (floats && floats->contains(key)) {
                out.drop("key " + printable(key) + " is both an int and a float");
                continue;
            }
            if (auto n = readInt(*it)) out.values.emplace(key, *n);
            else out.drop("int " + printable(key) + " is not a 32-bit integer (found " + shortDump(*it) + ")");
        }
    }
    if (floats) {
        for (auto it = floats->begin(); it != floats->end(); ++it) {
            const std::string& key = it.key();
            if (ints && ints->contains(key)) continue;  // dropped above
            if (auto f = readFloat(*it)) out.values.emplace(key, *f);
            else out.drop("float " + printable(key) + " is not a 32-bit float (found " + shortDump(*it) + ")");
        }
    }
    return true;
}

// The one line naming the keys of a store that were dropped while it loaded.
std::string droppedLine(const std::string& where, const StoreText& st, std::size_t kept) {
    std::string line = "prefs: dropped " + countOf(st.droppedCount, "key") + " of " + where + " that " +
                       (st.droppedCount == 1 ? "does" : "do") + " not read: ";
    for (std::size_t i = 0; i < st.dropped.size(); ++i) line += (i ? "; " : "") + st.dropped[i];
    if (st.droppedCount > st.dropped.size()) line += "; and " + std::to_string(st.droppedCount - st.dropped.size()) + " more";
    if (kept == 0) line += "; it holds no other key";
    else line += "; the other " + countOf(kept, "key") + (kept == 1 ? " is" : " are") + " kept";
    return line;
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
    return buf;
}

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
std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    fs::path out = file;
    out += std::string(suffix);
    return out;
}

// A temporary file this old belongs to no save still running: a save writes
// and renames its file within moments of creating it. Only such files are
// removed at load, so a game starting beside another one on the same data
// folder never pulls a file from under the other's save.
constexpr std::time_t kStaleTempSeconds = 10 * 60;

// Names tried for one temporary file before the save gives up: a name is only
// taken by a file some crashed game left, or one planted there.
constexpr int kTempAttempts = 16;

fs::path folderOf(const fs::path& file) {
    fs::path dir = file.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

// A temporary name beside `target` that no other save uses, in this process or
// another: the process id tells games apart, the counter the saves of one game
// (several stores may save one file from their own threads). The name is made
// exclusively by the caller, so one taken anyway is skipped, never shared.
fs::path tempName(const fs::path& target) {
    static std::atomic<std::uint64_t> counter{0};
    return withSuffix(target, ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
}

// The temporary names in log lines, the same for every save of this game, so
// the same failure repeated every frame is still logged once.
std::string tempLabel(const fs::path& target) {
    return target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-*";
}

// A temporary file of this save, removed when the save fails before it is
// renamed into place, whatever step failed.
struct TempPath {
    fs::path path;
    bool made = false;
    TempPath() = default;
    TempPath(const TempPath&) = delete;
    TempPath& operator=(const TempPath&) = delete;
    ~TempPath() {
        if (made) ::unlink(path.c_str());
    }
};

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
        const int err = errno;
        why = errnoText(err);
        return std::nullopt;
    }
    return target;
}

// Removes what saves cut short (the game killed, the power gone) left behind:
// the temporary files of the store and of its last good copy, under the names
// of this game and of older ones (a fixed ".tmp"), once they are old enough
// to be no live save's. Only regular files: anything else there was not made
// by a save.
void removeStaleTemps(const fs::path& file) {
    const std::string base = file.filename().string();
    const std::string families[] = {base + ".tmp", base + ".bak.tmp"};
    const std::time_t now = std::time(nullptr);
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(file), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        bool ours = false;
        for (const std::string& family : families)
            ours = ours || name == family || (name.size() > family.size() + 1 && name.rfind(family + "-", 0) == 0);
        if (!ours) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime < kStaleTempSeconds) continue;
        ::unlink(it->path().c_str());
    }
}

enum class Load { Missing, Ok, Bad };

Load loadFile(const fs::path& file, StoreText& out, std::string& why) {
    std::string text;
    // readWhole refuses a FIFO, a device or a folder at once, never waiting.
    switch (files::readWhole(file, kMaxFileBytes, text, why)) {
        case files::ReadResult::Missing: return Load::Missing;
        case files::ReadResult::Failed: return Load::Bad;
        case files::ReadResult::Ok: break;
    }
    return parseStore(text, out, why) ? Load::Ok : Load::Bad;
}

// Writes data under a temporary name of its own, syncs it and renames it over
// target, so target is at every moment either its old or its new complete
// content, whoever else saves into the same folder meanwhile.
bool replaceDurably(const fs::path& target, const std::string& data, std::string& why) {
    const std::string label = tempLabel(target);
    files::OutFile out;
    TempPath temp;
    std::string ioWhy;
    for (int attempt = 0; !temp.made; ++attempt) {
        temp.path = tempName(target);
        if (out.open(temp.path, files::OutFile::Mode::CreateNew, ioWhy)) {
            temp.made = true;
        } else {
            // Taken (left by a crashed game whose id came back, or planted):
            // the next name. Anything else fails every name alike.
            struct stat st {};
            const bool taken = ::lstat(temp.path.c_str(), &st) == 0;
            if (!taken || attempt + 1 >= kTempAttempts) {
                why = "cannot create " + label + ": " + ioWhy;
                return false;
            }
        }
    }
    if (!out.write(data, ioWhy)) {
        why = "cannot write " + label + ": " + ioWhy;
        return false;
    }
    if (!out.sync(ioWhy)) {
        why = "cannot sync " + label + ": " + ioWhy;
        return false;
    }
    if (!out.close(ioWhy)) {
        why = "cannot close " + label + ": " + ioWhy;
        return false;
    }
    if (::rename(temp.path.c_str(), target.c_str()) != 0) {
        const int err = errno;
        why = "cannot rename " + label + " to " + target.filename().string() + ": " + errnoText(err);
        return false;
    }
    temp.made = false;
    return true;
}

// Gives the store file a second name, the last good copy, just before a new
// file replaces it. A second name costs no write and no flush: the file was
// flushed when it was written and is never written again, as every save
// writes a new file and renames it over. False, with why, where the folder
// has no second names (some shared or FAT folders).
bool linkAsCopy(const fs::path& file, const fs::path& copy, std::string& why) {
    const std::string label = tempLabel(copy);
    TempPath temp;
    for (int attempt = 0; !temp.made; ++attempt) {
        temp.path = tempName(copy);
        // link() never follows anything at the new name: it fails when the
        // name is taken, and then the next one is tried.
        if (::link(file.c_str(), temp.path.c_str()) == 0) {
            temp.made = true;
        } else if (const int err = errno; err != EEXIST || attempt + 1 >= kTempAttempts) {
            why = "cannot link " + file.filename().string() + " as " + label + ": " + errnoText(err);
            return false;
        }
    }
    if (::rename(temp.path.c_str(), copy.c_str()) != 0) {
        const int err = errno;
        why = "cannot rename " + label + " to " + copy.filename().string() + ": " + errnoText(err);
        return false;
    }
    // temp still removes its name: when another game has just linked the same
    // store as the copy, both names are one file, and rename() then leaves
    // both in place. Otherwise the name is gone already.
    return true;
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
    const fs::path backup = withSuffix(file, ".bak");
    std::string backupWhy;
    bool backupOk = fileGood && linkAsCopy(file, backup, backupWhy);
    if (!replaceDurably(file, data, why)) return false;
    fileGood = true;
    if (!backupOk) {
        // No good store on disk before this one (the first save, or one set
        // aside as unreadable), or no second names here: the copy is written out.
        backupWhy.clear();
        backupOk = replaceDurably(backup, data, backupWhy);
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

enum class ItemResult { Missing, Ok, Bad };

ItemResult readItem(const std::string& key, std::string& text, std::string& why) {
    switch (platform::web::readItem(key, text, why)) {
        case platform::web::ItemRead::Missing: return ItemResult::Missing;
        case platform::web::ItemRead::Refused: why = "the browser refuses its storage: " + why; return ItemResult::Bad;
        case platform::web::ItemRead::Found: break;
    }
    if (text.size() > kMaxFileBytes) {
        why = "the item is far too large for a preference store";
        return ItemResult::Bad;
    }
    return ItemResult::Ok;
}

using platform::web::storageKey;
using platform::web::writeItem;

// A bad item is kept under a name of its own for a look later (when the quota
// allows) and removed, so the game starts with an empty store. True when the
// item read whole.
bool loadItem(const fs::path& file, std::map<std::string, PrefStore::Value>& values) {
    const std::string key = storageKey(file);
    std::string text, why;
    StoreText st;
    switch (readItem(key, text, why)) {
        case ItemResult::Missing: values.clear(); return false;
        case ItemResult::Ok:
            if (parseStore(text, st, why)) {
                values = std::move(st.values);
                if (st.droppedCount != 0) log::error(droppedLine("localStorage item " + key, st, values.size()));
                return true;
            }
            break;
        case ItemResult::Bad: break;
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
    return false;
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
    // A failure the same values may get past (the disk full, the folder back):
    // the frame loop tries again. A store too large to write waits for a change.
    bool retry = true;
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
        // The values in memory are newer than anything on disk, and this is
        // the last moment anyone can hear of it.
        if (!unsavedWhy_.empty())
            log::error("prefs: the last changes could not be saved to " + file_.string() + " (" + unsavedWhy_ +
                       "); they are lost");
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
    // Unused here: setItem replaces the item whole, so no last good copy is kept.
    fileGood_ = loadItem(file_, values_);
#else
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
    removeStaleTemps(file_);

    std::string why;
    StoreText st;
    switch (loadFile(file_, st, why)) {
        case Load::Missing: values_.clear(); return;
        case Load::Ok:
            values_ = std::move(st.values);
            fileGood_ = true;
            // The file is ours, with a value or two of the wrong kind: those
            // keys are gone, the rest is kept and the file stays where it is.
            if (st.droppedCount != 0) log::error(droppedLine(file_.string(), st, values_.size()));
            return;
        case Load::Bad: break;
    }
    values_.clear();

    std::string message = "prefs: cannot read " + file_.string() + " (" + why + "); ";
    std::string asideWhy;
    if (auto aside = setAside(file_, asideWhy)) message += "moved it aside to " + aside->filename().string() + "; ";
    else message += "could not move it aside (" + asideWhy + "); ";

    const fs::path backup = withSuffix(file_, ".bak");
    std::string backupWhy;
    StoreText restored;
    switch (loadFile(backup, restored, backupWhy)) {
        case Load::Missing: message += "no last good copy, starting with an empty store"; break;
        case Load::Ok:
            values_ = std::move(restored.values);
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
    if (restored.droppedCount != 0) log::error(droppedLine(backup.string(), restored, values_.size()));
#endif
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
        if (text.size() > kMaxFileBytes) {
            // Written, it would be refused as not ours at the next start, and
            // every key with it. The same values never fit, so there is no
            // retry every frame; the next change tries again.
            const std::uint64_t save = ++handedOver_;
            dirty_ = false;
            report(Outcome{save, false, "the store would be larger than the " + sizeLimitText() + " a store may be",
                           true, false});
            return;
        }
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
    // Only the newest save says whether the values in memory are on disk; an
    // older one that worked says nothing about them.
    const bool newest = outcome.save == handedOver_;
    if (outcome.saved) {
        if (!newest) return;
        unsavedWhy_.clear();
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
    if (newest) {
        if (outcome.retry) dirty_ = true;
        unsavedWhy_ = why;
    }
    if (why != saveError_)
        log::error("prefs: cannot save " + file_.string() + ": " + why + "; values are kept in memory and " +
                   (outcome.retry ? "saved later" : "saved at the next change"));
    saveError_ = why;
}

}  // namespace engine
