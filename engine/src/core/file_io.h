// Reading and writing the files the game keeps in its data folder, and the
// files it is given (scenes, scripts), so that no file can make it block,
// exhaust memory or write where it was not meant to:
//
// - readWhole() takes only a regular file no larger than the caller's limit. A
//   FIFO, a device or a folder in the file's place is refused at once instead
//   of blocking the game's start.
// - OutFile never follows a symlink in the file's place: a link planted in the
//   data folder cannot make the game overwrite its target. CreateNew also
//   fails when anything at all is there, which temporary files rely on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine::files {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file into `out`. Missing when nothing is at the path;
// Failed, with `why`, when it cannot be read, is no regular file or is larger
// than `limit` bytes.
ReadResult readWhole(const std::filesystem::path& file, std::size_t limit, std::string& out, std::string& why);

// When a file was last written and how long it is: one look at the file
// system, for telling whether a file read before has changed since.
struct Stamp {
    std::int64_t writtenNs = 0;
    std::uint64_t size = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};
// False when nothing can be looked at there.
bool stampOf(const std::filesystem::path& file, Stamp& out);

// The file's size in words for error lines ("16 MiB").
std::string sizeText(std::size_t bytes);
// What the system's error number says, for error lines.
std::string errnoText(int err);

class OutFile {
public:
    enum class Mode {
        Truncate,   // an existing file is emptied
        Append,     // writes go to its end
        CreateNew,  // only if nothing is at the path yet
        Keep,       // read and written in place, made if missing, never emptied
    };

    OutFile() = default;
    ~OutFile();
    OutFile(OutFile&& other) noexcept;
    OutFile& operator=(OutFile&& other) noexcept;
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    // False, with `why`, when the file cannot be opened or a symlink (or, for
    // CreateNew, anything) is in its place.
    bool open(const std::filesystem::path& file, Mode mode, std::string& why, unsigned permissions = 0644);
    bool isOpen() const { return fd_ >= 0; }
    // The open file, for calls this class does not make (a lock); -1 when closed.
    int descriptor() const { return fd_; }
    // Writes all of `data` (unbuffered: one line a call is on disk at once,
    // even if the game then dies). False, with `why`, on a failed write.
    bool write(std::string_view data, std::string& why);
    // Flushes the file to the disk itself.
    bool sync(std::string& why);
    // False, with `why`, when the last of the data could not be written.
    bool close(std::string& why);

private:
    int fd_ = -1;
};

}  // namespace engine::files
