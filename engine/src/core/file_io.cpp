/*
 * Reads whole files up to a size limit and writes files through a descriptor that OutFile owns,
 * giving system errors back as a result and a text. Both sides open first and then check the open
 * descriptor, so the file that was checked is the one used, even if the path is replaced
 * meanwhile. An OutFile holds at most one descriptor: opening again closes the old one, and a move
 * leaves the source closed.
 */
#include "core/file_io.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine::files {

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// Uses a larger unit only for exact multiples: 16777216 gives "16 MiB", 1572864 gives "1536 KiB",
// and 1500 stays "1500 bytes".
std::string sizeText(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

bool stampOf(const std::filesystem::path& file, Stamp& out) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return false;
    // Widened before the multiplication, as nanoseconds since the epoch do not fit in 32 bits.
    out.writtenNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    out.size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

ReadResult readWhole(const std::filesystem::path& file, std::size_t limit, std::string& out, std::string& why) {
    out.clear();
    // Non-blocking, so a FIFO in the file's place does not wait for a writer
    // that never comes; fstat then refuses it.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // `why` is left as it was: a missing file is an answer of its own, not an error to
        // explain.
        if (errno == ENOENT) return ReadResult::Missing;
        why = errnoText(errno);
        return ReadResult::Failed;
    }
    // The callers' errno text is made before this body runs, so the close() in it cannot change
    // which error is reported.
    auto fail = [&](std::string text) {
        why = std::move(text);
        ::close(fd);
        out.clear();
        return ReadResult::Failed;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(errnoText(errno));
    if (!S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
    if (static_cast<std::uintmax_t>(st.st_size) > limit)
        return fail("it is " + std::to_string(st.st_size) + " bytes, more than the " + sizeText(limit) + " allowed");
    // Comes after the limit check, so the file's stated size cannot ask for more memory than the
    // caller allows.
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errnoText(errno));
        }
        // The end of the data decides, not the size from fstat, so a file that shrank meanwhile
        // still reads as Ok.
        if (n == 0) break;
        // The file may grow while it is read.
        if (out.size() + static_cast<std::size_t>(n) > limit)
            return fail("it is larger than the " + sizeText(limit) + " allowed");
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

// An error from this close is lost; a caller that needs to know calls close() itself first.
OutFile::~OutFile() {
    std::string ignored;
    close(ignored);
}

OutFile::OutFile(OutFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

OutFile& OutFile::operator=(OutFile&& other) noexcept {
    if (this != &other) {
        std::string ignored;
        close(ignored);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool OutFile::open(const std::filesystem::path& file, Mode mode, std::string& why, unsigned permissions) {
    std::string ignored;
    close(ignored);
    // Keep alone needs read access. O_NOFOLLOW covers only the last part of the path: links among
    // the folders above are still followed.
    int flags = (mode == Mode::Keep ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
    switch (mode) {
        case Mode::Truncate: flags |= O_TRUNC; break;
        case Mode::Append: flags |= O_APPEND; break;
        case Mode::CreateNew: flags |= O_EXCL; break;
        case Mode::Keep: break;
    }
    // Non-blocking only for the open itself: a FIFO planted in the file's place
    // must not hold the game up. The check below then refuses it.
    fd_ = ::open(file.c_str(), flags | O_NONBLOCK, static_cast<mode_t>(permissions));
    if (fd_ < 0) {
        why = errno == ELOOP ? "a symlink is in its place" : errnoText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    int fl = ::fcntl(fd_, F_GETFL);
    if (fl >= 0) ::fcntl(fd_, F_SETFL, fl & ~O_NONBLOCK);
    return true;
}

bool OutFile::write(std::string_view data, std::string& why) {
    if (fd_ < 0) {
        why = "the file is not open";
        return false;
    }
    // One call may take only part of the data, so the next starts where it stopped. After a
    // failure the part already written stays in the file.
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = errnoText(errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool OutFile::sync(std::string& why) {
    if (fd_ < 0) {
        why = "the file is not open";
        return false;
    }
    if (::fsync(fd_) != 0) {
        why = errnoText(errno);
        return false;
    }
    return true;
}

bool OutFile::close(std::string& why) {
    if (fd_ < 0) return true;
    int rc = ::close(fd_);
    // Cleared even if close() failed: the number may soon belong to another file, which a second
    // close would hit.
    fd_ = -1;
    if (rc != 0) {
        why = errnoText(errno);
        return false;
    }
    return true;
}

}  // namespace engine::files
