// Libraries the desktop build opens only when a run needs them (the window
// system, the sound device), so a headless run never pays for mapping them.
#pragma once

#include <string>

namespace engine::platform {

// Opens `file` (a soname such as "libglfw.so.3"); nullptr with the system's
// reason in error when it cannot be loaded.
void* openLibrary(const char* file, std::string& error);
// The address of `name` in an open library, or nullptr.
void* librarySymbol(void* library, const char* name);
// For a library that turned out unusable. One whose functions were taken stays
// open for the process's life: its own threads and handlers (the sound mixer,
// the X connection) may outlive any one window or device.
void closeLibrary(void* library);

// Fills `slot` with the function `name` of `library`; false when it is missing.
template <class Function>
bool takeFunction(void* library, const char* name, Function& slot) {
    slot = reinterpret_cast<Function>(librarySymbol(library, name));
    return slot != nullptr;
}

// Opens `library` and fills `table` through `take(handle, next)`, which takes
// every function into `next` and returns the name of the first one missing (or
// nullptr). Into a copy first: a failed load leaves the table in use as it was.
// False with the library, the missing function and `package` to install in error.
template <class Table, class Take>
bool loadFunctions(const char* library, const char* package, Table& table, std::string& error, Take take) {
    std::string why;
    void* handle = openLibrary(library, why);
    if (!handle) {
        error = std::string(library) + " cannot be loaded (" + why + "); install the Debian package " + package;
        return false;
    }
    Table next;
    if (const char* missing = take(handle, next)) {
        closeLibrary(handle);
        error = std::string(library) + " has no " + missing + "; install the Debian package " + package;
        return false;
    }
    table = next;
    return true;
}

}  // namespace engine::platform
