// The cooked scene files (scene_cache.h says what they are and how they are laid out).
#include "scene/scene_cache.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scene/scene_description.h"
#include "scene/scene_library.h"

namespace engine::scene {

namespace {

// Turns parsed scene trees into one byte string of events behind a header and a table, and turns
// such bytes back into trees. Cooking runs from cookSceneFolder, which parses the files, through
// cookedBytes and cookTree to a temporary file that is renamed into place. Loading starts with
// open or openBytes, which must succeed first: they check the header and fill the sorted entries_.
// After that, find picks an entry by path and stamp, and replay hands its slice of the payload to
// replayTree. The payload is loaded once and then shared by the trees replayed from it.
constexpr char kMagic[8] = {'P', 'K', 'B', 'C', 'O', 'O', 'K', '\n'};
// Raised whenever the layout or the meaning of an event changes: a file of
// another version is never read.
constexpr std::uint32_t kVersion = 1;
// 48 bytes: the magic (8), version (4), file count (4), then the two lengths and the two hashes (8
// each). cookedBytes must write them in the order readHeader reads them.
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 8 * 4;
// Far above a folder of scene files (the game's table is about 3 KB, its
// payload under 1 MB), and what keeps a broken header from asking for the
// whole memory.
constexpr std::uint64_t kMaxTableBytes = std::uint64_t{1} << 20;
// Together with the table's cap this keeps the sum of lengths in readHeader far from wrapping
// around.
constexpr std::uint64_t kMaxPayloadBytes = std::uint64_t{256} << 20;
// Checked in readTable before a path is copied out of the table.
constexpr std::uint32_t kMaxPathBytes = 4096;


// A hash of 8-byte words: a flipped or lost byte anywhere changes it, at about
// a tenth of an instruction a byte. Not meant to stand against a forger (who
// could as well edit the scene files); only against a damaged file.
std::uint64_t hashBytes(std::string_view bytes) {
    // The length goes into the seed because the tail is padded with zeros: without it, three bytes
    // and the same three followed by a zero byte would hash alike.
    std::uint64_t h = 0x243F6A8885A308D3ull ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w;
        // Copied rather than read through a pointer, since the bytes need not be aligned for a
        // 64-bit word.
        std::memcpy(&w, bytes.data() + i, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        // A multiplication carries changes only towards the high bits; the shift brings them back
        // down before the next word comes in.
        h ^= h >> 29;
    }
    // Takes the last 0 to 7 bytes. Of 20 bytes the loop takes 16 and the tail holds 4 with zeros
    // above or below them, by byte order. A length divisible by 8 still mixes in a zero word.
    std::uint64_t tail = 0;
    if (i < bytes.size()) std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
    h = (h ^ tail) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
}

// Numbers as the machine holds them: a cooked file is read by the build that
// made it (the same machine), and the version guards a change of layout.
template <typename T>
void put(std::string& out, T v) {
    // Callers name T outright, so the width written is the one the reader expects and not that of
    // whatever expression is passed.
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}

// The length leaves out the closing NUL, so "ab" takes 4 + 2 + 1 = 7 bytes. The NUL lets a
// replayed string be used in place as a C string, while the length keeps texts that contain NULs
// whole.
void putText(std::string& out, const char* s, std::uint32_t length) {
    put<std::uint32_t>(out, length);
    out.append(s, length);
    out += '\0';
}

// Reads fixed-size values from bytes, each checked against what is left.
struct Cursor {
    // `at` must not pass the end of `bytes`, or left() would wrap to a huge number. Code that
    // moves it by hand has to check left() first, as readTable does for paths.
    std::string_view bytes;
    std::size_t at = 0;

    std::size_t left() const { return bytes.size() - at; }
    template <typename T>
    bool get(T& v) {
        // A failed read leaves both the value and the position as they were.
        if (left() < sizeof(T)) return false;
        std::memcpy(&v, bytes.data() + at, sizeof(T));
        at += sizeof(T);
        return true;
    }
};

// One tree as events, walked with a stack of its own; numbers keep the kind the
// parser gave them (negative whole numbers int64, others uint64, the rest double).
void cookTree(const Json& root, std::string& out) {
    // A container still being written, and the index of its next member or element, so that the
    // walk resumes there once a nested value is done.
    struct Level {
        const Json* value;
        rapidjson::SizeType next;
    };
    std::vector<Level> levels;
    // Writes a plain value whole, but of an object or array only its start; the loop below writes
    // the contents and the end. Its push_back may move the levels, which invalidates references
    // into them.
    auto emit = [&](const Json& v) {
        switch (v.GetType()) {
            case rapidjson::kNullType: out += static_cast<char>(kCookedNull); break;
            case rapidjson::kFalseType: out += static_cast<char>(kCookedFalse); break;
            case rapidjson::kTrueType: out += static_cast<char>(kCookedTrue); break;
            case rapidjson::kStringType:
                out += static_cast<char>(kCookedString);
                putText(out, v.GetString(), v.GetStringLength());
                break;
            case rapidjson::kNumberType:
                // The order matters: a whole number from zero up also answers to IsUint64, so only
                // negative ones reach the last branch. 5.0 is written as double, 5 as uint64 and
                // -5 as int64.
                if (v.IsDouble()) {
                    out += static_cast<char>(kCookedDouble);
                    put<double>(out, v.GetDouble());
                } else if (v.IsUint64()) {
                    out += static_cast<char>(kCookedUint64);
                    put<std::uint64_t>(out, v.GetUint64());
                } else {
                    out += static_cast<char>(kCookedInt64);
                    put<std::int64_t>(out, v.GetInt64());
                }
                break;
            case rapidjson::kObjectType:
                out += static_cast<char>(kCookedStartObject);
                levels.push_back({&v, 0});
                break;
            case rapidjson::kArrayType:
                out += static_cast<char>(kCookedStartArray);
                levels.push_back({&v, 0});
                break;
        }
    };
    // A plain root leaves `levels` empty and is finished here. {"a":[1]} becomes start object (1
    // byte), key (7), start array (1), uint64 (9), end array (1), end object (1): 20 bytes.
    emit(root);
    while (!levels.empty()) {
        Level& level = levels.back();
        const Json& v = *level.value;
        if (v.IsObject()) {
            if (level.next == v.MemberCount()) {
                out += static_cast<char>(kCookedEndObject);
                levels.pop_back();
                continue;
            }
            // The index is advanced before emit, because afterwards `level` may no longer refer to
            // this entry.
            const auto& m = v.MemberBegin()[level.next++];
            out += static_cast<char>(kCookedKey);
            putText(out, m.name.GetString(), m.name.GetStringLength());
            emit(m.value);  // `level` may move now
        } else {
            if (level.next == v.Size()) {
                out += static_cast<char>(kCookedEndArray);
                levels.pop_back();
                continue;
            }
            emit(v[level.next++]);
        }
    }
}

// Reads exactly `length` bytes from an absolute offset, leaving the descriptor's own position
// alone. One pread may return less than asked for, so it repeats from where it stopped; a length
// of zero succeeds without reading.
bool readAt(int fd, std::uint64_t offset, std::size_t length, std::string& out, std::string& why) {
    out.resize(length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
        // A signal interrupted the call before anything was read, so the same range is asked for
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = files::errnoText(errno);
            return false;
        }
        if (n == 0) {
            why = "the file ends early (it changed while being read)";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// What remains of the header once it is checked; the magic and version are compared and not kept.
struct CookedScenes::Header {
    std::uint32_t count = 0;
    std::uint64_t tableBytes = 0, payloadBytes = 0, tableHash = 0, payloadHash = 0;
};

// `bytes` may be the header alone (open) or the whole file (openBytes), so the full length comes
// separately in `fileBytes`.
bool CookedScenes::readHeader(std::string_view bytes, std::uint64_t fileBytes, Header& h, std::string& why) {
    Cursor c{bytes};
    // Once this size check has passed, the reads below cannot run out of bytes, which is why their
    // results are not tested.
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        why = "it is not a cooked scene file";
        return false;
    }
    c.at = sizeof kMagic;
    std::uint32_t version = 0;
    c.get(version);
    if (version != kVersion) {
        why = "it is of version " + std::to_string(version) + ", this game reads version " + std::to_string(kVersion);
        return false;
    }
    c.get(h.count);
    c.get(h.tableBytes);
    c.get(h.payloadBytes);
    c.get(h.tableHash);
    c.get(h.payloadHash);
    // The caps are tested before the sum is formed. The length must match exactly, so both a cut
    // file and one with bytes appended are refused: a table of 100 and a payload of 1000 need 1148
    // bytes.
    if (h.tableBytes > kMaxTableBytes || h.payloadBytes > kMaxPayloadBytes ||
        fileBytes != kHeaderBytes + h.tableBytes + h.payloadBytes) {
        why = "its header does not match its length (" + std::to_string(fileBytes) + " bytes)";
        return false;
    }
    return true;
}

std::filesystem::path builtSceneCache() {
    // A studio engineer may point a run at another cooked file, or at none
    // with an empty value.
    if (const char* chosen = std::getenv("PEEKABOO_SCENE_CACHE")) return chosen;
#ifdef PEEKABOO_COOKED_SCENES
    return PEEKABOO_COOKED_SCENES;
#else
    return {};
#endif
}

// The paths must differ from each other, since readTable accepts only strictly rising ones. The
// order of `inputs` does not matter. Table and payload get separate hashes so that a table can be
// checked before its payload is read.
std::string cookedBytes(const std::vector<CookInput>& inputs) {
    std::vector<const CookInput*> sorted;
    for (const auto& in : inputs) sorted.push_back(&in);
    // Sorts pointers, so no input is copied. This is the order that the binary search in find
    // relies on.
    std::sort(sorted.begin(), sorted.end(), [](const CookInput* a, const CookInput* b) { return a->path < b->path; });
    std::string table, payload;
    for (const CookInput* in : sorted) {
        // A stream's offset is the payload's size before it is cooked, and its length is the
        // growth. After a first tree of 20 bytes, the second has offset 20.
        const std::size_t offset = payload.size();
        cookTree(*in->tree, payload);
        putText(table, in->path.data(), static_cast<std::uint32_t>(in->path.size()));
        table.pop_back();  // paths carry no NUL
        put<std::int64_t>(table, in->stamp.writtenNs);
        put<std::uint64_t>(table, in->stamp.size);
        put<std::uint64_t>(table, offset);
        put<std::uint64_t>(table, payload.size() - offset);
    }
    std::string out(kMagic, sizeof kMagic);
    put<std::uint32_t>(out, kVersion);
    put<std::uint32_t>(out, static_cast<std::uint32_t>(sorted.size()));
    put<std::uint64_t>(out, table.size());
    put<std::uint64_t>(out, payload.size());
    put<std::uint64_t>(out, hashBytes(table));
    put<std::uint64_t>(out, hashBytes(payload));
    return out + table + payload;
}

// `cooked` is set only on success.
bool cookSceneFolder(const std::filesystem::path& dir, const std::filesystem::path& out, std::size_t& cooked,
                     std::string& why) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    // The error-code forms are used, so a folder that cannot be read ends the loop and is reported
    // below instead of throwing.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != ".scene" && p.extension() != ".prefab") continue;
        if (!it->is_regular_file(ec)) continue;
        // The path relative to the folder, with '/' separators, becomes the key that find compares
        // with.
        names.push_back(p.lexically_relative(dir).generic_string());
    }
    if (ec) {
        why = "cannot read the folder " + dir.string() + ": " + ec.message();
        return false;
    }
    struct Parsed {
        std::string text;
        rapidjson::Document root;
    };
    // Each document has its own allocation because `inputs` points at its root: the vector may
    // grow without moving it. They must live until cookedBytes has run.
    std::vector<std::unique_ptr<Parsed>> parsed;
    std::vector<CookInput> inputs;
    for (const std::string& name : names) {
        // The stamp is taken before the read: a file changed meanwhile has
        // another stamp by the time a game looks, and is read as JSON then.
        CookInput in{name, {}, nullptr};
        std::string text, readWhy;
        // A file that cannot be stamped or read is skipped and does not fail the cook.
        if (!files::stampOf(dir / name, in.stamp) ||
            files::readWhole(dir / name, kMaxFileBytes, text, readWhy) != files::ReadResult::Ok)
            continue;
        auto p = std::make_unique<Parsed>();
        try {
            p->text = text;
            parseScene(p->root, p->text, text, name);
        } catch (const SceneError&) {
            continue;  // the game reports it from the file itself
        }
        // A tree that repeatedKey reports is left out as well, so find has no entry for it.
        if (repeatedKey(p->root)) continue;
        in.tree = &p->root;
        inputs.push_back(in);
        parsed.push_back(std::move(p));
    }
    const std::string bytes = cookedBytes(inputs);
    fs::path temp = out;
    // Kept in the same folder as `out`, since a rename cannot cross file systems. The process id
    // keeps two cooks running at once from sharing a temporary file.
    temp += ".tmp-" + std::to_string(::getpid());
    files::OutFile file;
    std::string ioWhy;
    ::unlink(temp.c_str());  // one a cook killed before left behind
    // Closing is part of the test because a write error may show only then. The first step that
    // fails stops the chain, so `ioWhy` is its reason.
    if (!file.open(temp, files::OutFile::Mode::CreateNew, ioWhy) || !file.write(bytes, ioWhy) || !file.close(ioWhy)) {
        ::unlink(temp.c_str());
        why = "cannot write " + temp.string() + ": " + ioWhy;
        return false;
    }
    // The rename replaces the old file in one step: a process opening `out` gets either the whole
    // old file or the whole new one, and one that already has the old file open keeps reading it.
    if (::rename(temp.c_str(), out.c_str()) != 0) {
        why = "cannot rename " + temp.string() + " to " + out.string() + ": " + files::errnoText(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // Counts the files stored, not those found.
    cooked = inputs.size();
    return true;
}

// Feeds the events to the document as a parser would, while checking with a small state machine
// that each one may stand where it does. Nesting is kept in `outer` and not by recursion, so a
// deep stream cannot exhaust the call stack.
bool replayTree(std::string_view stream, rapidjson::Document& doc, std::string& why) {
    // The open object or list as locals (every event reads them); the ones
    // around it, saved on the way in, on a stack of their own.
    struct Level {
        bool object;
        bool wantKey;
        rapidjson::SizeType count;
    };
    std::vector<Level> outer;
    bool object = false;   // an object is open (else a list, or none at the root)
    bool wantKey = false;  // in an object: a key comes next (or its end)
    rapidjson::SizeType count = 0;
    bool haveRoot = false;
    const char* const begin = stream.data();
    const char* const end = begin + stream.size();
    const char* p = begin;
    auto fail = [&](const char* what) {
        why = std::string(what) + " at byte " + std::to_string(p - begin);
        return false;
    };
    // Needs the length, the text and its NUL to lie within the stream. The sum is made in size_t
    // so that the largest 32-bit length plus one does not become zero. On failure `p` stays put,
    // so the error names the byte where the text began.
    auto text = [&](const char*& s, std::uint32_t& length) {
        if (end - p < 4) return false;
        std::memcpy(&length, p, 4);
        if (static_cast<std::size_t>(end - p - 4) < std::size_t{length} + 1 || p[4 + length] != '\0') return false;
        s = p + 4;
        p += 4 + std::size_t{length} + 1;
        return true;
    };
    // The type of the argument decides how many bytes are taken: 8 for each number event here.
    auto number = [&](auto& v) {
        if (end - p < static_cast<std::ptrdiff_t>(sizeof v)) return false;
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return true;
    };
    auto generate = [&](rapidjson::Document& h) {
        while (p < end) {
            const unsigned char op = static_cast<unsigned char>(*p++);
            const char* s = nullptr;
            std::uint32_t length = 0;
            switch (op) {
                case kCookedKey:
                    if (!object || !wantKey) return fail("a key out of place");
                    if (!text(s, length)) return fail("a key runs past the end");
                    // The false means the string is not copied: the document points into the
                    // stream.
                    h.Key(s, length, false);
                    wantKey = false;
                    // Skips the counting at the bottom: a member counts once its value is
                    // complete.
                    continue;
                case kCookedEndObject:
                case kCookedEndArray: {
                    const bool closesObject = op == kCookedEndObject;
                    // With `outer` empty nothing is open. The other tests refuse an end of the
                    // wrong kind and an object closed between a key and its value.
                    if (outer.empty() || object != closesObject || (object && !wantKey))
                        return fail("an end out of place");
                    // RapidJSON takes this many members or elements off its own stack, so the
                    // count has to be exact.
                    if (closesObject) h.EndObject(count);
                    else h.EndArray(count);
                    // The surrounding state is restored before the code at the bottom runs, so the
                    // container just closed counts as one value of its parent.
                    const Level up = outer.back();
                    outer.pop_back();
                    object = up.object;
                    wantKey = up.wantKey;
                    count = up.count;
                    break;
                }
                default: {
                    // At the root a second value is refused; inside an object, a value arriving
                    // where a key is due. A list takes values at any point.
                    if (outer.empty() ? haveRoot : object && wantKey) return fail("a value out of place");
                    switch (op) {
                        case kCookedNull: h.Null(); break;
                        case kCookedFalse: h.Bool(false); break;
                        case kCookedTrue: h.Bool(true); break;
                        case kCookedInt64: {
                            std::int64_t v;
                            if (!number(v)) return fail("a number runs past the end");
                            h.Int64(v);
                            break;
                        }
                        case kCookedUint64: {
                            std::uint64_t v;
                            if (!number(v)) return fail("a number runs past the end");
                            h.Uint64(v);
                            break;
                        }
                        case kCookedDouble: {
                            double v;
                            if (!number(v)) return fail("a number runs past the end");
                            // What the parser lets through, and nothing else.
                            if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
                                return fail("a number out of range");
                            h.Double(v);
                            break;
                        }
                        case kCookedString:
                            if (!text(s, length)) return fail("a text runs past the end");
                            h.String(s, length, false);
                            break;
                        case kCookedStartObject:
                        case kCookedStartArray:
                            // `outer` has one entry for each open container, so its size is the
                            // current depth. It is tested before the push, which allows exactly
                            // kMaxNesting open at once.
                            if (outer.size() >= static_cast<std::size_t>(kMaxNesting))
                                return fail("values nest too deep");
                            outer.push_back({object, wantKey, count});
                            object = op == kCookedStartObject;
                            wantKey = object;
                            count = 0;
                            if (object) h.StartObject();
                            else h.StartArray();
                            // A container is complete only at its end event, so it is not counted
                            // yet.
                            continue;
                        default: return fail("an unknown event");
                    }
                }
            }
            // A value is complete: the root, or one more in the open object or list.
            if (outer.empty()) {
                haveRoot = true;
            } else {
                ++count;
                // In an object the next key, or the end, is due; in a list this stays false.
                wantKey = object;
            }
        }
        // Also catches an empty stream and one that stops after a key, since that key's object is
        // still open.
        if (!haveRoot || !outer.empty()) return fail("the stream ends inside a value");
        return true;
    };
    // Emptied first because `why` carries the result: Populate does not return whether generate
    // succeeded, and each failure sets a text. On failure Populate leaves the document's value
    // unreplaced.
    why.clear();
    doc.Populate(generate);
    return why.empty();
}

CookedScenes::~CookedScenes() {
    // Still open here if the payload was never read, or if open failed after getting the
    // descriptor.
    if (fd_ >= 0) ::close(fd_);
}

// payloadBytes_ must be set beforehand, since each stream is checked against it. After a failure
// entries_ may hold the entries read so far.
bool CookedScenes::readTable(std::string_view bytes, std::string& why) {
    Cursor c{bytes};
    entries_.clear();
    while (c.left() > 0) {
        Entry e;
        std::uint32_t length = 0;
        if (!c.get(length) || length == 0 || length > kMaxPathBytes || c.left() < length) {
            why = "its table is damaged";
            return false;
        }
        e.path.assign(bytes.data() + c.at, length);
        c.at += length;
        // The offset is checked first so that the subtraction cannot wrap, and the length is
        // compared with what remains so that no sum can overflow. With a payload of 100, offset 90
        // and length 20 are refused because 20 > 10. Paths must rise strictly, which rules out
        // duplicates and keeps the binary search valid.
        if (!c.get(e.stamp.writtenNs) || !c.get(e.stamp.size) || !c.get(e.offset) || !c.get(e.length) ||
            e.offset > payloadBytes_ || e.length > payloadBytes_ - e.offset || e.length > kMaxFileBytes ||
            (!entries_.empty() && entries_.back().path >= e.path)) {
            why = "its table is damaged";
            return false;
        }
        entries_.push_back(std::move(e));
    }
    return true;
}

bool CookedScenes::open(const std::filesystem::path& file, bool& missing, std::string& why) {
    missing = false;
    // O_NONBLOCK keeps the open from waiting on a named pipe without a writer, and O_NOCTTY keeps
    // a terminal from becoming the controlling one.
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
        missing = errno == ENOENT;
        why = files::errnoText(errno);
        return false;
    }
    struct stat st {};
    // Asks the open descriptor rather than the path, so the type and size belong to the very file
    // read below.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
        return false;
    }
    std::string head, table;
    Header h;
    // A file shorter than a header is read as far as it goes, and readHeader then refuses it. The
    // header is checked before its table length is used to size a buffer. The payload is left for
    // loadPayload.
    if (!readAt(fd_, 0, std::min<std::uint64_t>(kHeaderBytes, static_cast<std::uint64_t>(st.st_size)), head, why) ||
        !readHeader(head, static_cast<std::uint64_t>(st.st_size), h, why) ||
        !readAt(fd_, kHeaderBytes, static_cast<std::size_t>(h.tableBytes), table, why))
        return false;
    return adoptTable(h, table, true, why);
}

bool CookedScenes::openBytes(std::string bytes, bool checkHashes, std::string& why) {
    memory_ = std::move(bytes);
    checkHashes_ = checkHashes;
    Header h;
    if (!readHeader(memory_, memory_.size(), h, why)) return false;
    // A view into memory_, not a copy; readHeader has made sure that it lies within the bytes.
    const std::string_view table(memory_.data() + kHeaderBytes, static_cast<std::size_t>(h.tableBytes));
    return adoptTable(h, table, checkHashes, why);
}

bool CookedScenes::adoptTable(const Header& h, std::string_view table, bool checkHash, std::string& why) {
    if (checkHash && hashBytes(table) != h.tableHash) {
        why = "its table is damaged";
        return false;
    }
    // The payload's place and size are set before readTable, which checks the entries against
    // them.
    payloadAt_ = kHeaderBytes + h.tableBytes;
    payloadBytes_ = h.payloadBytes;
    payloadHash_ = h.payloadHash;
    if (!readTable(table, why)) return false;
    if (entries_.size() != h.count) {
        why = "its table is damaged";
        return false;
    }
    return true;
}

// A path whose stamp differs is treated like one that is not there. The pointer leads into
// entries_ and holds until the table is read again.
const CookedScenes::Entry* CookedScenes::find(std::string_view path, const files::Stamp& stamp) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                               [](const Entry& e, std::string_view p) { return e.path < p; });
    if (it == entries_.end() || it->path != path || !(it->stamp == stamp)) return nullptr;
    return &*it;
}

bool CookedScenes::loadPayload(std::string& why) {
    // Set only after a full, checked read, so it also marks the work as done.
    if (payload_) return true;
    std::string bytes;
    if (!memory_.empty()) {
        // The payload runs to the end of the bytes, as readHeader required the lengths to add up.
        bytes = memory_.substr(static_cast<std::size_t>(payloadAt_));
    } else if (fd_ < 0 || !readAt(fd_, payloadAt_, static_cast<std::size_t>(payloadBytes_), bytes, why)) {
        if (why.empty()) why = "it is not open";
        return false;
    }
    // The file is no longer needed, whatever the hash says. After a mismatch a later call finds no
    // descriptor and fails with "it is not open" if `why` comes in empty.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (checkHashes_ && hashBytes(bytes) != payloadHash_) {
        why = "its payload is damaged";
        return false;
    }
    // Shared and constant, so many documents can point into it and those holding it may outlive
    // this object.
    payload_ = std::make_shared<const std::string>(std::move(bytes));
    return true;
}

bool CookedScenes::replay(const Entry& entry, rapidjson::Document& doc, std::shared_ptr<const std::string>& keep,
                          std::string& why) {
    if (!loadPayload(why)) return false;
    // The entry must come from this object's own table, where readTable has checked its range
    // against this payload.
    const std::string_view stream(payload_->data() + entry.offset, static_cast<std::size_t>(entry.length));
    if (!replayTree(stream, doc, why)) return false;
    // Set only on success. The caller must hold it as long as the document, whose strings lie in
    // these bytes.
    keep = payload_;
    return true;
}

}  // namespace engine::scene
