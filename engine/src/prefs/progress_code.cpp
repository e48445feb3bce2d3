#include "prefs/progress_code.h"
#include "prefs/store_storage.h"
#include "prefs/store_values.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <limits>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

// stb_image_write's deflater, which its header declares only beside its
// implementation (libstb on the desktop, platform/web_stb.cpp in the browser).
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len, int quality);

#if defined(__EMSCRIPTEN__)
// The browser build has no libstb to link: the inflater is compiled in here,
// private to this unit (the PNG reader it comes with is left out by the linker).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#include <stb/stb_image.h>
#pragma clang diagnostic pop
#else
#include <stb/stb_image.h>
#endif

namespace engine::prefs {
namespace {

using Json = nlohmann::json;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view kFileMember = "peekaboo-house-progress";
constexpr int kFileVersion = 1;
// A store nests two levels; a document deeper than this is not one, and is
// refused before the parser builds it.
constexpr int kMaxDepth = 8;

ProgressRead refused(std::string why) {
    ProgressRead r;
    r.error = std::move(why);
    return r;
}

std::string base64url(const std::vector<unsigned char>& bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
    }
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        unsigned v = bytes[i] << 16;
        if (rest == 2) v |= bytes[i + 1] << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        if (rest == 2) out += kAlphabet[(v >> 6) & 63];
    }
    return out;
}

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

// A character as an error shows it: printable ASCII as is, anything else as
// its byte value.
std::string shown(unsigned char c) {
    if (c >= 0x21 && c < 0x7f) return std::string("'") + static_cast<char>(c) + "'";
    char buf[16];
    std::snprintf(buf, sizeof buf, "byte 0x%02x", c);
    return buf;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Whether brackets outside strings nest deeper than `limit`: one pass, no
// recursion, so a file of brackets costs nothing before it is refused.
bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return true;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return false;
}

std::string quoted(const std::string& key) {
    // Keys come out of the parser as valid UTF-8; only their length is capped.
    return "\"" + (key.size() > 40 ? key.substr(0, 40) + "..." : key) + "\"";
}

// A store document, every value of it, or why it is not one. Stricter than a
// store's own load, which drops a bad key and keeps the rest: an import that
// quietly lost a key would lose progress.
ProgressRead readStoreJson(const Json& doc) {
    if (!doc.is_object()) return refused("it is not a store of this game (no JSON object)");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "ints" && it.key() != "floats")
            return refused("it is not a store of this game (it holds " + quoted(it.key()) +
                           "; a store holds only \"ints\" and \"floats\")");
    ProgressRead out;
    for (const char* section : {"ints", "floats"}) {
        auto s = doc.find(section);
        if (s == doc.end()) continue;
        if (!s->is_object()) return refused(std::string("it is not a store of this game (\"") + section + "\" is no object)");
        for (auto it = s->begin(); it != s->end(); ++it) {
            if (out.values.size() >= kMaxProgressKeys)
                return refused("it holds more than " + std::to_string(kMaxProgressKeys) + " keys, far more than a store of this game");
            if (out.values.count(it.key())) return refused("the key " + quoted(it.key()) + " is both an int and a float");
            if (section[0] == 'i') {
                auto n = readStoreInt(*it);
                if (!n) return refused("the int " + quoted(it.key()) + " is not a 32-bit integer");
                out.values.emplace(it.key(), *n);
            } else {
                auto f = readStoreFloat(*it);
                if (!f) return refused("the float " + quoted(it.key()) + " is not a 32-bit number");
                out.values.emplace(it.key(), *f);
            }
        }
    }
    out.ok = true;
    return out;
}

// Parses JSON text of a known small size, or says why not.
bool parseJson(std::string_view text, Json& doc, std::string& why) {
    if (nestsDeeperThan(text, kMaxDepth)) {
        why = "it nests far deeper than a store";
        return false;
    }
    try {
        doc = Json::parse(text);
    } catch (const Json::exception&) {
        why = "it is not valid JSON";
        return false;
    }
    return true;
}

Json storeJson(const StoreValues& values) {
    Json doc = {{"ints", Json::object()}, {"floats", Json::object()}};
    for (const auto& [key, value] : values) {
        if (const int* i = std::get_if<int>(&value)) {
            doc["ints"][key] = *i;
        } else {
            float f = std::get<float>(value);
            // JSON holds no NaN or infinity; the store's own file writes them so.
            if (std::isnan(f)) doc["floats"][key] = "nan";
            else if (std::isinf(f)) doc["floats"][key] = f > 0 ? "inf" : "-inf";
            else doc["floats"][key] = static_cast<double>(f);
        }
    }
    return doc;
}

// Keys from a store in memory may hold any bytes; JSON only holds UTF-8.
bool dumpJson(const Json& doc, int indent, std::string& out) {
    try {
        out = doc.dump(indent);
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

}  // namespace

std::uint32_t crc32(const unsigned char* data, std::size_t size) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string encodeProgressCode(const StoreValues& values) {
    std::string text;
    if (values.size() > kMaxProgressKeys || !dumpJson(storeJson(values), -1, text) || text.size() > kMaxProgressStoreBytes)
        return {};
    int packedSize = 0;
    unsigned char* packed = stbi_zlib_compress(reinterpret_cast<unsigned char*>(text.data()), static_cast<int>(text.size()),
                                               &packedSize, 8);
    if (!packed) return {};
    std::vector<unsigned char> bytes(packed, packed + packedSize);
    std::free(packed);
    std::uint32_t sum = crc32(bytes.data(), bytes.size());
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<unsigned char>(sum >> s));
    std::string code = std::string(kProgressCodePrefix) + base64url(bytes);
    if (code.size() > kMaxProgressCodeChars) return {};
    return code;
}

ProgressRead decodeProgressCode(std::string_view pasted) {
    if (pasted.size() > kMaxProgressCodeChars * 2)
        return refused("the code is far too long to be a progress code (at most " + std::to_string(kMaxProgressCodeChars) +
                       " characters)");
    std::string code;
    for (char c : pasted)
        if (!isSpace(c)) code += c;
    if (code.empty()) return refused("the code is empty");
    if (code.size() > kMaxProgressCodeChars)
        return refused("the code is too long to be a progress code (" + std::to_string(code.size()) + " characters, at most " +
                       std::to_string(kMaxProgressCodeChars) + ")");
    if (code.rfind(kProgressCodePrefix, 0) != 0) {
        // PBH2- and on: a later game's code, which this one cannot read.
        if (code.size() > 4 && code.compare(0, 3, "PBH") == 0 && code[3] >= '0' && code[3] <= '9' && code[4] == '-')
            return refused("the code comes from a newer version of the game (" + code.substr(0, 5) + "); this one reads " +
                           std::string(kProgressCodePrefix) + " codes");
        return refused("that is not a progress code: a progress code starts with " + std::string(kProgressCodePrefix));
    }
    std::string_view body = std::string_view(code).substr(kProgressCodePrefix.size());
    std::vector<unsigned char> bytes;
    bytes.reserve(body.size() * 3 / 4);
    unsigned acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        int v = sextet(body[i]);
        if (v < 0)
            return refused("the code has " + shown(static_cast<unsigned char>(body[i])) + " at character " +
                           std::to_string(kProgressCodePrefix.size() + i + 1) + ", which no progress code holds");
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<unsigned char>(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    // A zlib stream's header and end, and the checksum, are a dozen bytes.
    if (bytes.size() < 12 || body.size() % 4 == 1) return refused("the code is cut short");
    std::size_t packedSize = bytes.size() - 4;
    std::uint32_t sum = 0;
    for (std::size_t i = packedSize; i < bytes.size(); ++i) sum = (sum << 8) | bytes[i];
    if (crc32(bytes.data(), packedSize) != sum)
        return refused("the code's checksum does not match: a character is wrong, missing or extra, or the code is cut short");
    std::string text(kMaxProgressStoreBytes, '\0');
    int n = stbi_zlib_decode_buffer(text.data(), static_cast<int>(text.size()), reinterpret_cast<const char*>(bytes.data()),
                                    static_cast<int>(packedSize));
    if (n < 0)
        return refused("the code does not unpack into a store of at most " + std::to_string(kMaxProgressStoreBytes >> 10) +
                       " KiB");
    text.resize(static_cast<std::size_t>(n));
    Json doc;
    std::string why;
    if (!parseJson(text, doc, why)) return refused("the code holds no progress of this game: " + why);
    ProgressRead out = readStoreJson(doc);
    if (!out.ok) out.error = "the code holds no progress of this game: " + out.error;
    return out;
}

std::string progressFileText(const StoreValues& values, const std::string& exportedUtc) {
    Json doc = Json::object();
    doc[std::string(kFileMember)] = kFileVersion;
    if (!exportedUtc.empty()) doc["exported"] = exportedUtc;
    doc["store"] = storeJson(values);
    std::string text;
    if (!dumpJson(doc, 2, text)) return {};
    return text + "\n";
}

std::string utcStamp() { return utcNow("%Y-%m-%dT%H:%M:%SZ"); }

ProgressRead readProgress(std::string_view given) {
    std::string_view text = trimmed(given);
    if (text.empty()) return refused("there is nothing to import: the text is empty");
    if (text.front() != '{') return decodeProgressCode(text);
    if (text.size() > kMaxProgressFileBytes)
        return refused("the file is too large for a progress file (at most " + std::to_string(kMaxProgressFileBytes >> 10) +
                       " KiB)");
    Json doc;
    std::string why;
    if (!parseJson(text, doc, why)) return refused("the file holds no progress of this game: " + why);
    ProgressRead out;
    auto version = doc.find(std::string(kFileMember));
    if (version == doc.end()) {
        // A bare store document, as prefs.json holds it.
        out = readStoreJson(doc);
    } else if (!version->is_number_integer() || version->get<long long>() < 1) {
        return refused("the file holds no progress of this game: its \"" + std::string(kFileMember) + "\" is no version");
    } else if (version->get<long long>() > kFileVersion) {
        return refused("the file comes from a newer version of the game (progress file version " +
                       std::to_string(version->get<long long>()) + "); this one reads version " +
                       std::to_string(kFileVersion));
    } else {
        auto store = doc.find("store");
        if (store == doc.end()) return refused("the file holds no progress of this game: it has no \"store\"");
        out = readStoreJson(*store);
    }
    if (!out.ok) out.error = "the file holds no progress of this game: " + out.error;
    return out;
}

bool replaceStore(PrefStore& store, const StoreValues& values, std::string& why) {
    const StoreValues old = store.entries();
    auto fill = [&store](const StoreValues& from) {
        store.deleteAll();
        for (const auto& [key, value] : from) {
            if (const int* i = std::get_if<int>(&value)) store.setInt(key, *i);
            else store.setFloat(key, std::get<float>(value));
        }
    };
    fill(values);
    store.save();
    store.flush();
    if (!store.dirty()) return true;
    // The storage refused the document (its own error line says why): it still
    // holds the old store whole, and so does memory again.
    fill(old);
    why = "the store could not be written, so nothing was imported";
    return false;
}

}  // namespace engine::prefs
