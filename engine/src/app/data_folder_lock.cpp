/*
 * Guards a data folder with a non-blocking flock on one file, retried until a deadline. A taker
 * that finds the lock held reads the process id in the file to name the holder; one that gets the
 * lock replaces that id with its own. The result carries either the lock, which owns the open
 * file, or a reason, with a flag when another process has the folder.
 */
#include "app/data_folder_lock.h"

#include <cerrno>
#include <string_view>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace engine {
namespace {

// The process id the holder wrote, or empty when the file holds none (yet).
std::string holderOf(int fd) {
    char buf[32] = {};
    // pread at offset 0 reads the start whatever the file position is. A holder that has locked
    // but not yet written gives no bytes, so the name stays unknown.
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return {};
    std::string_view text(buf, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    for (char c : text)
        if (c < '0' || c > '9') return {};
    return std::string(text);
}

}  // namespace

DataFolderLock::Taken DataFolderLock::take(const std::filesystem::path& folder, std::chrono::milliseconds patience,
                                           const std::function<void(const std::string&)>& waiting) {
    Taken out;
    std::string& why = out.why;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        why = "cannot create the data folder " + folder.string() + ": " + ec.message();
        return out;
    }
    const std::filesystem::path file = folder / "lock";
    // Never through a symlink and never emptied on opening: the file is only
    // ever written by whoever holds the lock.
    files::OutFile lockFile;
    std::string openWhy;
    if (!lockFile.open(file, files::OutFile::Mode::Keep, openWhy)) {
        why = "cannot open " + file.string() + ": " + openWhy;
        return out;
    }
    const int fd = lockFile.descriptor();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool told = false;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // An interrupted call says nothing about the lock, so it is tried again at once, without
        // the sleep.
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            why = "cannot lock " + file.string() + ": " + files::errnoText(errno);
            return out;
        }
        const std::string holder = holderOf(fd);
        const std::string who = holder.empty() ? "another game" : "another game (process " + holder + ")";
        // Checked after a failed try, so even zero patience tries once, and then gives up without
        // calling `waiting`. With 50 ms the tries fall at about 0, 20, 40 and 60 ms, and the last
        // one gives up.
        if (std::chrono::steady_clock::now() >= deadline) {
            out.inUse = true;
            why = "the data folder " + folder.string() + " is in use by " + who +
                  "; close it first, or give this one another folder with --data-dir";
            return out;
        }
        if (!told && waiting) waiting("the data folder " + folder.string() + " is in use by " + who + "; waiting for it to close");
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, or a shorter id would leave the tail of a longer one: 87 written over 15978
    // would read "87", newline, "78", which holderOf rejects for the newline inside.
    if (::ftruncate(fd, 0) == 0) {
        ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
        (void)written;  // the id only makes a later message more helpful
    }
    // The lock lasts as long as this open file, so the file moves into the result instead of
    // ending with this function.
    out.lock.emplace(DataFolderLock(std::move(lockFile)));
    return out;
}

}  // namespace engine
