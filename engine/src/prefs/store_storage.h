// Where a preference store's document is kept. The store (pref_store.cpp) owns
// the rules: what a document holds, when one is refused, kept aside or replaced
// by its last good copy, when a failed write is tried again, and every log line
// about it. A storage only holds the text and says what became of it, in the
// words of its own place (paths, item names, the system's reasons).
//
// CMake builds one storage: the data folder's file (file_storage.cpp) on the
// desktop, the page's localStorage (web_local_storage.cpp) in the browser.
// makePlatformStorage() is the one built; tests hand the store their own.
//
// A storage is used from the game thread only. It may do its writing on a
// thread of its own, and then only hasNews() is asked from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::prefs {

// A real store is well under a kilobyte; anything this big is not ours, and
// reading it whole could exhaust memory on a small device. Saves keep under it
// too, so the game never writes a store it would refuse at the next start.
inline constexpr std::size_t kMaxDocumentBytes = 16u << 20;

enum class Document {
    Current,   // the store itself
    LastGood,  // the store the latest save replaced (where the storage keeps one)
};

struct DocumentRead {
    enum class Kind {
        Found,       // `text` is all of it
        Missing,     // nothing there: a store never saved
        Unreadable,  // something there that does not read as text (no regular file,
                     // too large): `why`; `text` holds what was read, if anything
        Refused,     // the storage will not be read at all (the browser's storage
                     // off): `why`; nothing there can be kept aside
    };
    Kind kind = Kind::Missing;
    std::string text;
    std::string why;
};

// What keepAside() did with a document that does not read.
struct KeptAside {
    enum class Kind {
        Moved,      // renamed out of the way, to `name`
        NotMoved,   // `why` it could not be; it stays where it is
        Copied,     // copied to `name`, and the document removed
        NotCopied,  // `why` no copy was made; the document removed all the same
        Nothing,    // nothing to keep (an empty item): left as it is
    };
    Kind kind = Kind::Nothing;
    std::string name;  // as log lines show it
    std::string why;
};

struct WriteOutcome {
    std::uint64_t save = 0;  // which write, as the store numbered it
    bool saved = false;      // the document is stored; `why` may still tell of its last good copy
    std::string why;
    // A failure the same text may get past (the disk full, the folder back):
    // the frame loop tries again.
    bool retry = true;
};

class StoreStorage {
public:
    // Ends whatever the storage runs for its writes. The store flushes first.
    virtual ~StoreStorage() = default;

    // The data-folder file the store stands for, named in its save lines.
    virtual const std::filesystem::path& file() const = 0;
    // A document as load lines name it ("/data/prefs.json", "localStorage item
    // peekaboo-house/prefs.json"), and as a line that named the place already
    // does ("prefs.json.bak").
    virtual std::string name(Document doc) const = 0;
    virtual std::string shortName(Document doc) const = 0;
    // Whether a last good copy is kept: where a write replaces the document
    // whole in one step (localStorage), no copy is needed.
    virtual bool keepsLastGood() const = 0;

    // Readies the place before the first read (the data folder made, leftovers
    // of saves cut short removed). False, with why, when the store cannot be
    // kept there now: its values stay in memory, and writes try again.
    virtual bool open(std::string& why) = 0;
    // At most kMaxDocumentBytes are read; anything larger is Unreadable.
    virtual DocumentRead read(Document doc) = 0;
    // Puts a document that does not read out of the way under a name of its
    // own, kept for a look later and safe from the next write. `text` is what
    // read() gave of it, for a storage that keeps a copy.
    virtual KeptAside keepAside(Document doc, const std::string& text) = 0;
    // The current document read as a whole store: the first write may keep it
    // as the last good copy. Not said, the first write's own text is the copy.
    virtual void currentIsWhole() = 0;

    // Replaces the document with `text`, whole. The outcome when the write is
    // done at once; nullopt when it was handed to the storage's writer, whose
    // outcome takeFinished() gives later. A newer write may replace one handed
    // over that has not started: its outcome never comes.
    virtual std::optional<WriteOutcome> write(std::uint64_t save, std::string text) = 0;
    // Waits until every handed-over write has finished.
    virtual void flush() = 0;
    // The outcomes of handed-over writes finished since the last look, oldest first.
    virtual std::vector<WriteOutcome> takeFinished() = 0;
    // A finished write has something to say (a failure, a change in what writes
    // say): the frame loop should look. Any thread.
    virtual bool hasNews() const = 0;
};

// The storage this build keeps stores in, for the store of `file`.
std::unique_ptr<StoreStorage> makePlatformStorage(const std::filesystem::path& file);

// The time now in UTC as strftime's `format` writes it (at most 31 bytes).
inline std::string utcNow(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

// UTC yyyymmddThhmmss, for the names of documents kept aside.
inline std::string asideStamp() { return utcNow("%Y%m%dT%H%M%S"); }

}  // namespace engine::prefs
