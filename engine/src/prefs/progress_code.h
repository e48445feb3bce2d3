// Progress carried to another device or browser: the whole preference store
// as a short text code a player can copy and paste ("PBH1-..."), or as a small
// JSON file to download and keep. Desktop and web share it: the driver's
// export-progress and import-progress, the desktop's --export-progress and
// --import-progress, and the page's progress panel.
//
// A code is "PBH1-" and then, in base64url without padding, the store's
// compact JSON document ({"ints": {...}, "floats": {...}}, as prefs.json holds
// it) zlib-deflated, followed by the CRC-32 of those deflated bytes (4 bytes,
// big-endian). Spaces and line breaks anywhere in a pasted code are ignored
// (a code wrapped in a mail still reads). The checksum catches a mistyped or
// cut-off code before anything is unpacked.
//
// A progress file is a JSON object:
//   {"peekaboo-house-progress": 1, "exported": "2026-12-26T07:42:16Z",
//    "store": {"ints": {...}, "floats": {...}}}
// Reading one also takes a bare store document (a prefs.json copied from
// another machine) and a file holding a code.
//
// Reading is all or nothing: a code or file that is not wholly a store of this
// game (a wrong prefix, a bad checksum, an int that is no 32-bit integer, a
// member a store does not have, too large) is refused with a reason a player
// can act on, and nothing is returned. replaceStore() then swaps the store's
// values in one save, so a refused code, or a write that fails, leaves the
// store as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/pref_store.h"

namespace engine::prefs {

using StoreValues = std::map<std::string, PrefStore::Value>;

inline constexpr std::string_view kProgressCodePrefix = "PBH1-";
// A real store is a few hundred bytes, its code a few hundred characters.
// Anything past these is no progress of ours, and is refused unread.
inline constexpr std::size_t kMaxProgressCodeChars = 16u << 10;
inline constexpr std::size_t kMaxProgressStoreBytes = 32u << 10;
inline constexpr std::size_t kMaxProgressFileBytes = 256u << 10;
inline constexpr std::size_t kMaxProgressKeys = 1000;

// The code for these values; empty when they would not fit the limits above
// (a store far larger than any the game writes).
std::string encodeProgressCode(const StoreValues& values);
// The progress file for these values, `exportedUtc` as its "exported" stamp
// (ISO 8601, empty leaves it out).
std::string progressFileText(const StoreValues& values, const std::string& exportedUtc);
// UTC now as "yyyy-mm-ddThh:mm:ssZ", for the stamp.
std::string utcStamp();

struct ProgressRead {
    bool ok = false;
    StoreValues values;  // the whole store, when ok
    std::string error;   // why not, in words for the player, when not ok
};

// A code as pasted.
ProgressRead decodeProgressCode(std::string_view code);
// Whatever a player hands in: a code, a progress file or a store document.
ProgressRead readProgress(std::string_view text);

// Makes `values` the store's whole content and saves it at once. When the
// save fails the store's old values are put back (the storage still holds
// them: a save replaces the document whole or not at all) and false is
// returned with why.
bool replaceStore(PrefStore& store, const StoreValues& values, std::string& why);

// CRC-32 (the zlib/PNG one), for the code's checksum.
std::uint32_t crc32(const unsigned char* data, std::size_t size);

}  // namespace engine::prefs
