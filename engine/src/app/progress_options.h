// The desktop's progress transfer (peekaboo --export-progress [FILE] and
// --import-progress FILE): the data folder's store as a progress code or file
// (prefs/progress_code.h), and back. Each takes the data folder's lock first,
// so a game playing on the folder is never overwritten behind its back.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace engine::app {

// Prints the store's code on `out`, or, with a file, writes the progress file
// there. The exit status: 0 done, 1 failed (said on `err`).
int exportProgress(const std::filesystem::path& dataDir, const std::string& file, std::chrono::milliseconds patience,
                   std::FILE* out, std::FILE* err);
// Replaces the store with the progress in `file` (a code, a progress file or a
// store document). A file that does not read leaves the store as it was.
int importProgress(const std::filesystem::path& dataDir, const std::string& file, std::chrono::milliseconds patience,
                   std::FILE* out, std::FILE* err);

}  // namespace engine::app
