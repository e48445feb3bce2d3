/*
 * Moves a store out of and into a data folder for the command line, returning an exit status. Both
 * directions hold the folder's lock while a PrefStore is open on its prefs.json. Export refuses a
 * store that did not load, then either prints a code or writes a file. Import parses its input
 * completely before it asks for the lock, and only then replaces the store's contents. Results go
 * to `out` and failures to `err`, so a printed code can be piped on alone.
 */
#include "app/progress_options.h"

#include <optional>
#include <utility>

#include "app/data_folder_lock.h"
#include "core/file_io.h"
#include "engine/pref_store.h"
#include "prefs/progress_code.h"

namespace engine::app {
namespace {

using Outcome = PrefStore::LoadOutcome;

// The folder's lock, or false once the reason is said.
bool lockFolder(const std::filesystem::path& dataDir, std::chrono::milliseconds patience, std::FILE* err,
                std::optional<DataFolderLock>& lock) {
    auto said = [err](const std::string& line) { std::fprintf(err, "peekaboo: %s\n", line.c_str()); };
    // The same printer serves the notice while waiting and the final refusal, so both reach `err`
    // with the program's prefix.
    DataFolderLock::Taken taken = DataFolderLock::take(dataDir, patience, said);
    if (taken.inUse) {
        said(taken.why);
        return false;
    }
    // This can be empty: when the lock file could not be made, take leaves inUse false, and the
    // caller goes on without a lock.
    lock = std::move(taken.lock);
    return true;
}

}  // namespace

int exportProgress(const std::filesystem::path& dataDir, const std::string& file, std::chrono::milliseconds patience,
                   std::FILE* out, std::FILE* err) {
    // Declared before the store, so it is destroyed after it: the folder stays locked until the
    // store is gone.
    std::optional<DataFolderLock> lock;
    if (!lockFolder(dataDir, patience, err, lock)) return 1;
    PrefStore store(dataDir / "prefs.json");
    const Outcome loaded = store.loadOutcome();
    // The store's own line has said what went wrong; an empty store exported
    // in its place would look like progress to an import.
    if (loaded == Outcome::SetAside || loaded == Outcome::BackupSetAside || loaded == Outcome::Unavailable ||
        loaded == Outcome::Failed) {
        std::fprintf(err, "peekaboo: the store in %s does not read; nothing exported\n", dataDir.string().c_str());
        return 1;
    }
    if (file.empty()) {
        std::string code = prefs::encodeProgressCode(store.entries());
        // An empty code means the store did not fit one; the file form is the way out offered.
        if (code.empty()) {
            std::fprintf(err, "peekaboo: the store is too large for a progress code; export it to a file instead\n");
            return 1;
        }
        std::fprintf(out, "%s\n", code.c_str());
        return 0;
    }
    std::string text = prefs::progressFileText(store.entries(), prefs::utcStamp());
    std::string why;
    files::OutFile f;
    // The order matters: empty text stops the chain before open, so an existing file is not
    // truncated for nothing. The close is checked too, because a write error may only show up
    // there. With empty text `why` was never filled, hence the fixed reason below.
    if (text.empty() || !f.open(file, files::OutFile::Mode::Truncate, why) || !f.write(text, why) || !f.close(why)) {
        std::fprintf(err, "peekaboo: cannot write %s: %s\n", file.c_str(), text.empty() ? "the store does not fit a file" : why.c_str());
        return 1;
    }
    std::fprintf(out, "progress of %zu keys written to %s\n", store.entries().size(), file.c_str());
    return 0;
}

int importProgress(const std::filesystem::path& dataDir, const std::string& file, std::chrono::milliseconds patience,
                   std::FILE* out, std::FILE* err) {
    // Read and checked whole before the store is touched.
    std::string text, why;
    switch (files::readWhole(file, prefs::kMaxProgressFileBytes, text, why)) {
        case files::ReadResult::Ok: break;
        // A missing file gets its reason here, then shares the message and exit status of a failed
        // read.
        case files::ReadResult::Missing: why = "no such file"; [[fallthrough]];
        case files::ReadResult::Failed:
            std::fprintf(err, "peekaboo: cannot read %s: %s; the store is unchanged\n", file.c_str(), why.c_str());
            return 1;
    }
    // Parsed before the lock is asked for, so a bad file is refused at once instead of after
    // waiting out another game's patience.
    prefs::ProgressRead read = prefs::readProgress(text);
    if (!read.ok) {
        std::fprintf(err, "peekaboo: cannot import %s: %s; the store is unchanged\n", file.c_str(), read.error.c_str());
        return 1;
    }
    std::optional<DataFolderLock> lock;
    if (!lockFolder(dataDir, patience, err, lock)) return 1;
    PrefStore store(dataDir / "prefs.json");
    // The replacing has been tried by now, so unlike the two messages above, this failure does not
    // say the store is unchanged.
    if (!prefs::replaceStore(store, read.values, why)) {
        std::fprintf(err, "peekaboo: cannot import %s: %s\n", file.c_str(), why.c_str());
        return 1;
    }
    std::fprintf(out, "imported %zu keys into %s\n", read.values.size(), (dataDir / "prefs.json").string().c_str());
    return 0;
}

}  // namespace engine::app
