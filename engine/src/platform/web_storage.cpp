/*
 * Reads, replaces and removes items of the page's localStorage through two JavaScript functions.
 * What the browser throws is caught on the JavaScript side and comes back as text, so C++ sees a
 * result and a reason. That text is malloc'd there, and takeText copies and frees it. readItem and
 * writeItem use the key as given; storageKey derives one from a path.
 */
#include "platform/web_storage.h"

#include <cstdlib>

#include <emscripten/emscripten.h>

namespace engine::platform::web {
namespace {

// 1 found (text in *out, malloc'd), 0 missing, -1 storage refused (why in *out).
EM_JS(int, web_storage_read, (const char* key, char** out), {
    var text;
    try {
        text = window.localStorage.getItem(UTF8ToString(key));
    } catch (e) {
        text = String(e && e.message ? e.message : e);
        var n = lengthBytesUTF8(text) + 1, p = _malloc(n);
        stringToUTF8(text, p, n);
        // HEAP32 is indexed in 4-byte units, hence the byte address shifted by 2.
        HEAP32[out >> 2] = p;
        return -1;
    }
    if (text === null) return 0;
    var size = lengthBytesUTF8(text) + 1, ptr = _malloc(size);
    stringToUTF8(text, ptr, size);
    HEAP32[out >> 2] = ptr;
    return 1;
});

// Null when written, else the reason (malloc'd): a full quota, storage off.
EM_JS(char*, web_storage_write, (const char* key, const char* text), {
    try {
        if (text) window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        else window.localStorage.removeItem(UTF8ToString(key));
        return 0;
    } catch (e) {
        var why = String(e && e.message ? e.message : e);
        var n = lengthBytesUTF8(why) + 1, p = _malloc(n);
        stringToUTF8(why, p, n);
        return p;
    }
});

// Takes ownership of p; null gives an empty string.
std::string takeText(char* p) {
    std::string s = p ? p : "";
    std::free(p);
    return s;
}

}  // namespace

std::string storageKey(const std::filesystem::path& file) {
    // "/peekaboo-house/prefs.json" becomes "peekaboo-house/prefs.json"; a path of slashes alone
    // gives an empty key.
    std::string key = file.generic_string();
    while (!key.empty() && key.front() == '/') key.erase(key.begin());
    return key;
}

ItemRead readItem(const std::string& key, std::string& text, std::string& why) {
    char* p = nullptr;
    int found = web_storage_read(key.c_str(), &p);
    // Nothing was allocated here, and text and why keep what they held.
    if (found == 0) return ItemRead::Missing;
    if (found < 0) {
        why = takeText(p);
        return ItemRead::Refused;
    }
    text = takeText(p);
    return ItemRead::Found;
}

bool writeItem(const std::string& key, const std::string* text, std::string& why) {
    // An empty text is still a non-null pointer, so it is stored as an empty item; only null
    // removes.
    char* failed = web_storage_write(key.c_str(), text ? text->c_str() : nullptr);
    if (!failed) return true;
    why = takeText(failed);
    return false;
}

}  // namespace engine::platform::web
