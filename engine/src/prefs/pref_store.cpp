// The preference store: its values, the document they are kept in (checked
// on the way in, written on the way out) and every log line about it. Where the
// document is kept is a storage's business (store_storage.h); the rules here
// are the same for all of them.
//
// Index of this file:
// [SECTION] Limits and log text
// [SECTION] Reading a document
// [SECTION] Writing a document
// [SECTION] Making and loading a store
// [SECTION] Values
// [SECTION] Saving and reporting

#include "engine/pref_store.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/math.h"
#include "prefs/store_storage.h"
#include "prefs/store_values.h"

namespace engine {
namespace {

using Json = nlohmann::json;
using prefs::Document;
using prefs::DocumentRead;
using prefs::KeptAside;
using prefs::kMaxDocumentBytes;

//-----------------------------------------------------------------------------
// [SECTION] Limits and log text
//-----------------------------------------------------------------------------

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

std::string sizeLimitText() { return std::to_string(kMaxDocumentBytes >> 20) + " MiB"; }

std::string countOf(std::size_t n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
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

//-----------------------------------------------------------------------------
// [SECTION] Reading a document
//-----------------------------------------------------------------------------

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
            if (auto n = prefs::readStoreInt(*it)) out.values.emplace(key, *n);
            else out.drop("int " + printable(key) + " is not a 32-bit integer (found " + shortDump(*it) + ")");
        }
    }
    if (floats) {
        for (auto it = floats->begin(); it != floats->end(); ++it) {
            const std::string& key = it.key();
            if (ints && ints->contains(key)) continue;  // dropped above
            if (auto f = prefs::readStoreFloat(*it)) out.values.emplace(key, *f);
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

// What a kept-aside document's fate adds to the load line, after the document
// was named: "moved it aside to prefs.json.corrupt-...; ".
std::string keptAsideText(const KeptAside& kept) {
    switch (kept.kind) {
        case KeptAside::Kind::Moved: return "moved it aside to " + kept.name + "; ";
        case KeptAside::Kind::NotMoved: return "could not move it aside (" + kept.why + "); ";
        case KeptAside::Kind::Copied: return "kept it as " + kept.name + "; ";
        case KeptAside::Kind::NotCopied: return "could not keep a copy (" + kept.why + "); ";
        case KeptAside::Kind::Nothing: break;
    }
    return {};
}

// The same for the last good copy, said after why it does not read either.
std::string keptAsideCopyText(const KeptAside& kept) {
    switch (kept.kind) {
        case KeptAside::Kind::Moved: return ", moved it aside to " + kept.name;
        case KeptAside::Kind::Copied: return ", kept it as " + kept.name;
        default: return {};
    }
}

// Parses what the storage read: true when it is a store (some keys perhaps
// dropped), false with why when it is missing or not a store at all.
bool readStore(DocumentRead& read, StoreText& out) {
    return read.kind == DocumentRead::Kind::Found && parseStore(read.text, out, read.why);
}

//-----------------------------------------------------------------------------
// [SECTION] Writing a document
//-----------------------------------------------------------------------------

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

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Making and loading a store
//-----------------------------------------------------------------------------

PrefStore::PrefStore(std::filesystem::path file)
    : PrefStore(file.empty() ? nullptr : prefs::makePlatformStorage(file)) {}

PrefStore::PrefStore(std::unique_ptr<prefs::StoreStorage> storage) : storage_(std::move(storage)) {
    if (!storage_) return;
    file_ = storage_->file();
    try {
        load();
    } catch (const std::exception& e) {
        // Only memory exhaustion gets here; the game still starts.
        values_.clear();
        loadOutcome_ = LoadOutcome::Failed;
        log::error("prefs: cannot load " + file_.string() + ": " + e.what() + "; starting with an empty store");
    }
}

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
    // The storage goes with the store, its writer with it.
}

void PrefStore::load() {
    std::string why;
    if (!storage_->open(why)) {
        loadOutcome_ = LoadOutcome::Unavailable;
        log::error("prefs: " + why + "; values stay in memory until it can be written");
        return;
    }
    DocumentRead read = storage_->read(Document::Current);
    if (read.kind == DocumentRead::Kind::Missing) {
        loadOutcome_ = LoadOutcome::Missing;
        return;
    }
    StoreText st;
    if (readStore(read, st)) {
        values_ = std::move(st.values);
        storage_->currentIsWhole();
        droppedKeys_ = st.droppedCount;
        loadOutcome_ = droppedKeys_ != 0 ? LoadOutcome::DroppedKeys : LoadOutcome::Loaded;
        // The document is ours, with a value or two of the wrong kind: those
        // keys are gone, the rest is kept and the document stays where it is.
        if (droppedKeys_ != 0) log::error(droppedLine(storage_->name(Document::Current), st, values_.size()));
        return;
    }
    values_.clear();

    std::string message = "prefs: cannot read " + storage_->name(Document::Current) + " (" + read.why + "); ";
    if (read.kind == DocumentRead::Kind::Refused) {
        // Nothing there can be looked at, kept or restored.
        loadOutcome_ = LoadOutcome::Unavailable;
        log::error(message + "starting with an empty store");
        return;
    }
    message += keptAsideText(storage_->keepAside(Document::Current, read.text));
    if (!storage_->keepsLastGood()) {
        loadOutcome_ = LoadOutcome::SetAside;
        log::error(message + "starting with an empty store");
        return;
    }
    loadLastGood(std::move(message));
}

// The current document did not read and is out of the way; `message` names it.
void PrefStore::loadLastGood(std::string message) {
    DocumentRead read = storage_->read(Document::LastGood);
    const std::string copy = storage_->shortName(Document::LastGood);
    StoreText restored;
    if (read.kind == DocumentRead::Kind::Missing) {
        loadOutcome_ = LoadOutcome::SetAside;
        message += "no last good copy, starting with an empty store";
    } else if (readStore(read, restored)) {
        values_ = std::move(restored.values);
        droppedKeys_ = restored.droppedCount;
        loadOutcome_ = LoadOutcome::RestoredFromBackup;
        // Write the recovered values back under the proper name soon.
        dirty_ = true;
        message += "restored " + std::to_string(values_.size()) + " keys from the last good copy " + copy;
    } else {
        loadOutcome_ = LoadOutcome::BackupSetAside;
        message += "the last good copy " + copy + " cannot be read either (" + read.why + ")";
        if (read.kind != DocumentRead::Kind::Refused)
            message += keptAsideCopyText(storage_->keepAside(Document::LastGood, read.text));
        message += "; starting with an empty store";
    }
    log::error(message);
    if (restored.droppedCount != 0)
        log::error(droppedLine(storage_->name(Document::LastGood), restored, values_.size()));
}

//-----------------------------------------------------------------------------
// [SECTION] Values
//-----------------------------------------------------------------------------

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
    ++changes_;
}

void PrefStore::deleteKey(const std::string& key) {
    if (values_.erase(key) == 0) return;
    dirty_ = true;
    ++changes_;
}

void PrefStore::deleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
    ++changes_;
}

//-----------------------------------------------------------------------------
// [SECTION] Saving and reporting
//-----------------------------------------------------------------------------

void PrefStore::save() {
    takeFinished();
    if (!dirty_) return;
    if (!storage_) {
        dirty_ = false;
        return;
    }
    try {
        std::string text = serialize(values_);
        const std::uint64_t save = ++handedOver_;
        dirty_ = false;
        if (text.size() > kMaxDocumentBytes) {
            // Written, it would be refused as not ours at the next start, and
            // every key with it. The same values never fit, so there is no
            // retry every frame; the next change tries again.
            report(prefs::WriteOutcome{
                save, false, "the store would be larger than the " + sizeLimitText() + " a store may be", false});
            return;
        }
        // A storage that writes at once (the page has no threads to spare, and
        // setItem is quick) says so here; the file's writer says so later.
        if (auto done = storage_->write(save, std::move(text))) report(*done);
    } catch (const std::exception& e) {
        // Only memory exhaustion gets here; the values wait for the next save.
        dirty_ = true;
        report(prefs::WriteOutcome{handedOver_, false, e.what(), true});
    }
}

void PrefStore::flush() {
    if (storage_) storage_->flush();
    takeFinished();
}

bool PrefStore::dirty() const { return dirty_ || (storage_ && storage_->hasNews()); }

void PrefStore::takeFinished() {
    if (!storage_) return;
    for (const prefs::WriteOutcome& o : storage_->takeFinished()) report(o);
}

void PrefStore::report(const prefs::WriteOutcome& outcome) {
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
