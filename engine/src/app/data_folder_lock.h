// One game at a time on a data folder. Two games saving to one store would
// each overwrite the other's progress, and their last-run logs and analytics
// lines would interleave; the second game to start waits for the first to
// close, and gives up with a clear message when it does not.
//
// The lock is an advisory lock (flock) on the file `lock` in the folder, which
// the system lets go of when the game exits however it ends, so a crashed game
// never leaves a folder locked. The file holds the holder's process id, for
// the message the next game shows.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/file_io.h"

namespace engine {

class DataFolderLock {
public:
    struct Taken;

    // Takes the lock, creating the folder if needed. When another game holds
    // it, `waiting` is told once (with that game's process id, if known) and
    // the lock is tried again until `patience` runs out: then no lock, `inUse`
    // and `why`. No lock and not `inUse` when the lock file cannot be made (a
    // read-only folder): the game may still play, it just cannot save.
    static Taken take(const std::filesystem::path& folder, std::chrono::milliseconds patience,
                      const std::function<void(const std::string&)>& waiting);

    // Closing the file lets go of the lock; the file stays for the next game.
    DataFolderLock(DataFolderLock&&) noexcept = default;
    DataFolderLock& operator=(DataFolderLock&&) noexcept = default;

private:
    explicit DataFolderLock(files::OutFile file) : file_(std::move(file)) {}
    files::OutFile file_;
};

struct DataFolderLock::Taken {
    std::optional<DataFolderLock> lock;
    bool inUse = false;
    std::string why;
};

}  // namespace engine
