// The preference store: integers and floats by case-sensitive key, kept in one
// JSON file in the data folder. A write is seen by every later read at once;
// the file is replaced atomically, so a crash leaves the old or the new store.
//
// Types: every key holds either an int or a float, never both. Reading a key as
// the other type returns the fallback, as if the key were missing (hasKey still
// reports it); writing a key with the other type replaces it. Setting a key to
// the value it already holds (bit for bit, for floats) is not a change.
//
// File: {"ints": {key: int, ...}, "floats": {key: number, ...}}. Floats are
// written with enough digits to reload bit for bit; NaN and the infinities,
// which JSON cannot hold, are written as the strings "nan", "inf" and "-inf".
// Keys must be valid UTF-8 (JSON holds nothing else); a write with any other key
// is refused with an error line. A store is never written larger than 16 MiB,
// the most a load reads: such a save is refused with an error line, the values
// stay in memory, and the next change tries again.
//
// Saving writes a temporary file of its own (prefs.json.tmp-<pid>-<n>, created
// exclusively and never through a symlink), syncs it, renames it over the file,
// and keeps the store it replaces as prefs.json.bak (the last good copy, linked
// in under a temporary name of its own too). Two games saving into one data
// folder so never share a file: prefs.json is at every moment one whole store.
// save() only turns the values into text on the calling thread; the file work
// runs on one writer thread the store starts at its first write, so the game
// never waits for the disk. At most one write waits behind the running one: a
// newer save replaces it before it starts. A crash at any moment still leaves
// the old or the new store. flush() waits for every handed-over save to be on
// disk; the destructor flushes too, and names in one error line the changes
// that are lost when the newest save could not be written.
//
// Outcomes are logged on the calling thread, by the next save() or flush()
// after the write finished: a save that fails logs an error, keeps every value
// in memory and makes dirty() true again so a later save tries again; the same
// failure repeated is logged once, and a save that works again says so.
//
// Loading: a missing file is an empty store. A file that cannot be read (no
// regular file, such as a FIFO or a folder; over 16 MiB; not JSON; nested more
// than 64 levels deep; in another layout than the one above, with members other
// than "ints" and "floats") is moved aside as
// prefs.json.corrupt-<UTC yyyymmddThhmmss>[-n], the last good copy is used when
// it reads cleanly (dirty() is then true so the next save rewrites the file),
// and one error line names the file and the fault. A key whose value is of the
// wrong kind (an int that is no 32-bit integer, a float that is no number, a key
// in both sections) is dropped alone and named in one error line; the others
// are kept. Temporary files that saves cut short left behind are removed once
// they are ten minutes old, when no save can still be writing them. Nothing
// here throws.
//
// In the browser build the same document lives in the page's localStorage, in
// one item named after the file's path (`peekaboo-house/prefs.json`), replaced
// whole by every save: a closed tab leaves the old or the new store. An item
// that does not read is kept as `<item>.corrupt-<stamp>` when the quota allows,
// removed, and named in one error line; a refused write (storage off, quota
// full) is a failed save as above. There the whole save happens in save().
//
// Where the document is kept is the storage's business
// (engine/src/prefs/store_storage.h): the file above on the desktop, the item
// above in the browser, or one a test hands over. The rules above are the
// store's, the same for every storage. What the load did is also told by
// loadOutcome(), beside its log line.
//
// Not thread-safe: one store is used from the game thread (its writer thread
// sees only the text handed to it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace engine {

namespace prefs {
class StoreStorage;
struct WriteOutcome;
}  // namespace prefs

class PrefStore {
public:
    using Value = std::variant<int, float>;

    // What the store found when it was made.
    enum class LoadOutcome {
        InMemory,            // no file: kept in memory only, nothing read
        Missing,             // no store saved yet: empty
        Loaded,              // read whole
        DroppedKeys,         // read, but keys of the wrong kind dropped (droppedKeys())
        SetAside,            // did not read: kept aside where the storage could; empty
        RestoredFromBackup,  // did not read: kept aside, the last good copy used
                             // (dirty() then); its own bad keys are dropped too
        BackupSetAside,      // neither it nor the last good copy reads: both aside; empty
        Unavailable,         // the storage cannot be used (no data folder, the browser's
                             // storage off): empty, saves fail until it can
        Failed,              // out of memory while loading: empty
    };

    // An empty path keeps the store in memory only (tests, tools).
    explicit PrefStore(std::filesystem::path file = {});
    // A store kept in `storage` (tests hand over storages of their own); none
    // keeps it in memory only.
    explicit PrefStore(std::unique_ptr<prefs::StoreStorage> storage);
    // Flushes, so the newest handed-over store is on disk when it returns.
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0.0f) const;
    bool hasKey(const std::string& key) const;

    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void deleteKey(const std::string& key);
    void deleteAll();

    // Hands the store to the writer when anything changed since the last save,
    // after reporting the writes that finished meanwhile.
    void save();
    // Waits until every handed-over save is on disk (or failed) and reports it.
    void flush();
    // True when a value changed since the last save, or a finished write has
    // something to report (a failure to retry): the frame loop saves then.
    bool dirty() const;
    // Counts the changes of value since the store was made: a reader that keeps
    // what it read last needs to read again only when this has moved.
    std::uint64_t changes() const { return changes_; }

    // Every entry, sorted by key.
    const std::map<std::string, Value>& entries() const { return values_; }

    const std::filesystem::path& file() const { return file_; }

    LoadOutcome loadOutcome() const { return loadOutcome_; }
    // Keys dropped at the load for holding a value of the wrong kind, of the
    // store or of the last good copy used in its place.
    std::size_t droppedKeys() const { return droppedKeys_; }

private:
    void load();
    void loadLastGood(std::string message);
    void set(const std::string& key, Value value);
    void takeFinished();
    void report(const prefs::WriteOutcome& outcome);

    std::unique_ptr<prefs::StoreStorage> storage_;  // none: in memory only
    std::filesystem::path file_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
    std::uint64_t changes_ = 0;
    LoadOutcome loadOutcome_ = LoadOutcome::InMemory;
    std::size_t droppedKeys_ = 0;
    // Counts the saves handed to the storage; a failed write asks for a retry
    // only when no later save is on its way.
    std::uint64_t handedOver_ = 0;
    // The last save failure already logged, so a frame loop retrying every frame
    // does not repeat it; empty after a save that worked.
    std::string saveError_;
    // Why the newest save did not reach the disk; cleared when a newer one does.
    // The destructor names it: those values are then lost.
    std::string unsavedWhy_;
};

}  // namespace engine
