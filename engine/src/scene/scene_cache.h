// The cooked scene files: every scene, fragment and template file of a folder
// parsed once (at build time, by scene_cook) and written as one binary file of
// their parse trees, so that a process loading scenes replays each tree from a
// single read instead of reading and parsing the JSON of every file again.
//
// Each file is recorded with its path under the folder, its size and its time
// of last write; a loaded file uses its cooked tree only while the file on disk
// still has that size and time, and is read as JSON otherwise (edited since the
// cook, or not cooked at all). The cooked file is outside input like the scene
// files: its header names a format and version, its table and payload carry a
// hash each, every length and offset is checked against the bytes there, and a
// tree is rebuilt only from a well-formed event stream, within the parser's own
// nesting limit. Anything wrong makes it unusable, with a reason, and the
// library reads the JSON instead.
//
//   header   8-byte magic, u32 version, u32 file count, u64 table bytes,
//            u64 payload bytes, u64 table hash, u64 payload hash
//   table    per file: u32 path length, path, i64 written (ns), u64 size,
//            u64 offset and u64 length of its stream in the payload
//   payload  per file: one tree as events, each a byte and what it carries:
//            null, false, true, int64 (8 bytes), uint64 (8), double (8),
//            string and key (u32 length, the bytes, a NUL), start/end object,
//            start/end array
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_io.h"
#include "scene/scene_json.h"

namespace engine::scene {

// The cooked file a build makes beside its executable, or nothing where the
// build made none.
std::filesystem::path builtSceneCache();

// Cooks every *.scene and *.prefab file under `dir` into `out` (written under
// a temporary name and renamed, never through a symlink). A file that does not
// parse is left out, so the game reports it from its JSON as before. False,
// with `why`, when the folder cannot be walked or the file written.
bool cookSceneFolder(const std::filesystem::path& dir, const std::filesystem::path& out, std::size_t& cooked,
                     std::string& why);

// The cooked bytes of a folder's files, for cookSceneFolder and tests.
struct CookInput {
    std::string path;  // under the folder, '/'-separated
    files::Stamp stamp;
    const Json* tree;
};
std::string cookedBytes(const std::vector<CookInput>& inputs);

// The events of a tree's stream, each one byte.
enum CookedEvent : unsigned char {
    kCookedNull = 1,
    kCookedFalse,
    kCookedTrue,
    kCookedInt64,   // 8 bytes
    kCookedUint64,  // 8 bytes
    kCookedDouble,  // 8 bytes
    kCookedString,  // u32 length, the bytes, a NUL
    kCookedKey,     // likewise
    kCookedStartObject,
    kCookedEndObject,
    kCookedStartArray,
    kCookedEndArray,
};

// Rebuilds one tree from its event stream into `doc`. The tree's strings point
// into `stream`, which must outlive it. False, with `why`, for any stream that
// is not exactly one well-formed value.
bool replayTree(std::string_view stream, rapidjson::Document& doc, std::string& why);

class CookedScenes {
public:
    CookedScenes() = default;
    ~CookedScenes();
    CookedScenes(const CookedScenes&) = delete;
    CookedScenes& operator=(const CookedScenes&) = delete;

    struct Entry {
        std::string path;
        files::Stamp stamp;
        std::uint64_t offset = 0, length = 0;
    };

    // Reads the header and table of the cooked file. False, with `why`, when
    // it cannot be used; `missing` tells that nothing is there at all.
    bool open(const std::filesystem::path& file, bool& missing, std::string& why);
    // The same from bytes in memory (the fuzz target, tests); the hashes are
    // checked when `checkHashes`.
    bool openBytes(std::string bytes, bool checkHashes, std::string& why);

    // The entry of a file under the folder while it has this stamp, or nullptr.
    const Entry* find(std::string_view path, const files::Stamp& stamp) const;
    const std::vector<Entry>& entries() const { return entries_; }

    // The entry's tree into `doc`; `keep` then holds the bytes its strings
    // point into. The payload is read (and its hash checked) on first use.
    bool replay(const Entry& entry, rapidjson::Document& doc, std::shared_ptr<const std::string>& keep,
                std::string& why);

private:
    struct Header;
    static bool readHeader(std::string_view bytes, std::uint64_t fileBytes, Header& h, std::string& why);
    // Takes a read table as the file's, once its hash (if checked) and count agree.
    bool adoptTable(const Header& h, std::string_view table, bool checkHash, std::string& why);
    bool readTable(std::string_view bytes, std::string& why);
    bool loadPayload(std::string& why);

    int fd_ = -1;  // the cooked file, kept open from its table to its payload
    std::vector<Entry> entries_;
    std::uint64_t payloadAt_ = 0, payloadBytes_ = 0, payloadHash_ = 0;
    bool checkHashes_ = true;
    std::shared_ptr<const std::string> payload_;
    std::string memory_;  // openBytes: the whole file
};

}  // namespace engine::scene
