// The data folder's file, its last good copy and the writer thread that puts
// both on disk (file_storage.h says how).
#include "prefs/file_storage.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <exception>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_io.h"
#include "engine/log.h"

namespace engine::prefs {
namespace {

namespace fs = std::filesystem;

using files::errnoText;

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
    const std::string stamp = asideStamp();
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

}  // namespace

// The file work of one storage, on a thread of its own. The game thread hands
// over finished text and takes back outcomes, both under the mutex; the file
// state (file, fileGood, lastWhy) belongs to whoever does the file work: the
// thread once started, before that the game thread.
struct FileStorage::Writer {
    struct Job {
        std::uint64_t save = 0;
        std::string text;
    };

    Writer(fs::path file, bool fileGood) : file(std::move(file)), fileGood(fileGood) {
        // At most the running write and the one queued behind it finish between
        // two looks by the game thread.
        outcomes.reserve(4);
    }

    // The outcome, and whether it is worth a look by the game thread soon: a
    // failure, or a change in what the last write had to say.
    WriteOutcome write(std::uint64_t save, const std::string& text, bool& notable);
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
    std::vector<WriteOutcome> outcomes;
    // Set with a notable outcome: hasNews() then has the frame loop save.
    std::atomic<bool> attention{false};
    std::thread thread;
};

WriteOutcome FileStorage::Writer::write(std::uint64_t save, const std::string& text, bool& notable) {
    WriteOutcome out;
    out.save = save;
    try {
        out.saved = writeStore(file, text, fileGood, out.why);
    } catch (const std::exception& e) {
        out.saved = false;
        out.why = e.what();
    }
    notable = !out.saved || out.why != lastWhy;
    lastWhy = out.why;
    return out;
}

void FileStorage::Writer::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stop || queued.has_value(); });
        if (!queued) return;
        Job job = std::move(*queued);
        queued.reset();
        busy = true;
        lock.unlock();
        bool notable = false;
        WriteOutcome outcome = write(job.save, job.text, notable);
        lock.lock();
        busy = false;
        if (notable) attention = true;
        try {
            outcomes.push_back(std::move(outcome));
        } catch (const std::bad_alloc&) {
            // Beyond the reserved room and out of memory: only a log line is lost.
        }
        idle.notify_all();
    }
}

std::unique_ptr<StoreStorage> makePlatformStorage(const fs::path& file) { return std::make_unique<FileStorage>(file); }

FileStorage::FileStorage(fs::path file) : file_(std::move(file)), backup_(withSuffix(file_, ".bak")) {}

FileStorage::~FileStorage() {
    if (!writer_ || !writer_->thread.joinable()) return;
    {
        std::lock_guard lock(writer_->mutex);
        writer_->stop = true;
    }
    writer_->wake.notify_one();
    writer_->thread.join();
}

fs::path FileStorage::pathOf(Document doc) const { return doc == Document::Current ? file_ : backup_; }

std::string FileStorage::name(Document doc) const { return pathOf(doc).string(); }

std::string FileStorage::shortName(Document doc) const { return pathOf(doc).filename().string(); }

bool FileStorage::open(std::string& why) {
    std::error_code ec;
    fs::path dir = file_.parent_path();
    if (!dir.empty()) {
        fs::create_directories(dir, ec);
        if (ec) {
            why = "cannot create data folder " + dir.string() + ": " + ec.message();
            return false;
        }
    }
    removeStaleTemps(file_);
    return true;
}

DocumentRead FileStorage::read(Document doc) {
    DocumentRead out;
    // readWhole refuses a FIFO, a device or a folder at once, never waiting.
    switch (files::readWhole(pathOf(doc), kMaxDocumentBytes, out.text, out.why)) {
        case files::ReadResult::Missing: out.kind = DocumentRead::Kind::Missing; break;
        case files::ReadResult::Failed: out.kind = DocumentRead::Kind::Unreadable; break;
        case files::ReadResult::Ok: out.kind = DocumentRead::Kind::Found; break;
    }
    return out;
}

KeptAside FileStorage::keepAside(Document doc, const std::string&) {
    KeptAside out;
    if (auto aside = setAside(pathOf(doc), out.why)) {
        out.kind = KeptAside::Kind::Moved;
        out.name = aside->filename().string();
    } else {
        out.kind = KeptAside::Kind::NotMoved;
    }
    return out;
}

std::optional<WriteOutcome> FileStorage::write(std::uint64_t save, std::string text) {
    if (!writer_) writer_ = std::make_unique<Writer>(file_, currentWhole_);
    Writer& w = *writer_;
    if (!w.thread.joinable()) {
        try {
            w.thread = std::thread([&w] { w.run(); });
        } catch (const std::system_error& e) {
            // A process out of threads still saves, on this thread; the next
            // write asks for the thread again.
            if (!toldNoThread_) log::warning(std::string("prefs: no writer thread (") + e.what() + "); saving on the game thread");
            toldNoThread_ = true;
            bool notable = false;
            return w.write(save, text, notable);
        }
    }
    {
        std::lock_guard lock(w.mutex);
        // A write that has not started yet is stale: this text holds all of it.
        w.queued = Writer::Job{save, std::move(text)};
    }
    w.wake.notify_one();
    return std::nullopt;
}

void FileStorage::flush() {
    if (!writer_) return;
    std::unique_lock lock(writer_->mutex);
    writer_->idle.wait(lock, [this] { return !writer_->queued && !writer_->busy; });
}

std::vector<WriteOutcome> FileStorage::takeFinished() {
    std::vector<WriteOutcome> finished;
    if (!writer_) return finished;
    std::lock_guard lock(writer_->mutex);
    if (writer_->outcomes.empty()) return finished;
    finished.reserve(writer_->outcomes.size());
    for (WriteOutcome& o : writer_->outcomes) finished.push_back(std::move(o));
    // clear() keeps the room the writer reserved, so posting never allocates.
    writer_->outcomes.clear();
    writer_->attention = false;
    return finished;
}

bool FileStorage::hasNews() const { return writer_ && writer_->attention.load(); }

}  // namespace engine::prefs
