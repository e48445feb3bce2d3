// The scene file format (JSON, comments allowed):
//
//   NAME.scene     { "scene": "NAME", "include": ["NAME/levels.scene"], "objects": [ OBJECT... ] }
//   fragment       { "include": [...], "objects": [...] }       (a file named by an include)
//   prefabs/T.prefab   OBJECT                                   (a template, also placed with "prefab")
//
//   OBJECT: { "name": "Door", "tag": "Baby", "active": true,
//             "position": [x, y, z], "rotation": [x, y, z] (degrees), "scale": s or [x, y, z],
//             "components": [ { "class": "Button", "enabled": true, FIELD: VALUE... } ],
//             "children": [ OBJECT... ] }
//   a placed prefab: { "prefab": "HidingPlace", "name": "Wardrobe", "position": [...],
//             "set": { "Lid:AnimationController.speed": 2, "Tamsel_HidePlaceID.hideIndex": 3, "Lid:active": false },
//             "components": [...], "children": [...] }     (components and children are added)
//
// References name objects by path: "Panel/Button" starts at the root of the
// prefab the field belongs to (the scene's roots for objects written in a scene
// file), "/Canvas/Panel" always at the scene's roots, "." is the prefab's root.
// A component field takes the path of an object that carries such a component.
// A scene event is a list of { "on": PATH, "call": "Class.Operation", "arg": VALUE }.
#include "scene/scene_library.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A value used as the wrong kind would be a fault of this file; it stops the
// load with an error instead of reading through a wrong pointer.
#define RAPIDJSON_ASSERT(x) \
    do { \
        if (!(x)) throw std::logic_error("scene loader misread a JSON value: " #x); \
    } while (false)
// RapidJSON 1.1.0's stacks start empty as null pointers and add to them before
// their first allocation: harmless on every machine, but undefined behaviour,
// which stops a sanitized run at the first value. The check is off for its
// code only; ours keeps it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include "core/file_io.h"
#include "engine/class_info.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/scene_event.h"
#include "engine/template.h"

namespace engine {

using Json = rapidjson::Value;

SceneError::SceneError(std::string file_, std::string objectPath_, std::string field_, const std::string& message)
    : std::runtime_error([&] {
          std::string where;
          auto part = [&where](const std::string& text) { where += (where.empty() ? "" : ", ") + text; };
          if (!objectPath_.empty()) part("object " + objectPath_);
          if (!field_.empty()) part("field " + field_);
          std::string s = file_;
          if (!where.empty()) s += (s.empty() ? "" : ": ") + where;
          return s.empty() ? message : s + ": " + message;
      }()),
      file(std::move(file_)),
      objectPath(std::move(objectPath_)),
      field(std::move(field_)) {}

struct SceneLibrary::Document {
    std::string label;  // the file name as error lines show it
    // The file's text, parsed in place: the tree's texts point into it.
    std::string text;
    rapidjson::Document root;
    // What the file on disk looked like when it was read, and the load that last
    // made sure it still does.
    std::filesystem::file_time_type written{};
    std::uintmax_t size = 0;
    std::uint64_t checkedIn = 0;
    // Which parse this is: descriptions that point into the tree remember it.
    std::uint64_t serial = 0;
};

namespace {

// ---------------------------------------------------------------------------
// What one file, and one load, may ask of the loader. Each is far above what
// the game's own scenes need, and makes a broken or hostile file a clear error
// instead of a crash, a hang or the whole memory.

// Bytes in one scene, fragment or template file. The largest real one
// (GamePlay/races.scene) is under 200 KiB. It also keeps RapidJSON's number
// scanner, which counts digits in an int, far from overflowing it.
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;
// Levels of [ and { in one file. The deepest real file nests 14; the parse
// stops at the first level more, so no deeper tree is ever built and every walk
// over a parsed tree is bounded by this.
constexpr int kMaxNesting = 256;
// Objects inside objects, a placed prefab counting as a level of its own too.
// The real scenes reach 10 counted so.
constexpr int kMaxObjectDepth = 64;
// Objects one load builds, every placed prefab counted whole. The largest real
// level has about 2,000; prefabs placing prefabs many times each could
// otherwise multiply a few small files into billions.
constexpr std::size_t kMaxObjects = 100'000;
// Included files one scene reads, a file included twice counting twice. The
// real scenes read 10.
constexpr std::size_t kMaxIncludes = 256;
// A value quoted in an error line is cut after this many bytes.
constexpr std::size_t kDumpBytes = 80;

// ---------------------------------------------------------------------------
// Reading parsed values.

std::string stringOf(const Json& v) { return std::string(v.GetString(), v.GetStringLength()); }
std::string_view keyOf(const Json::Member& m) { return {m.name.GetString(), m.name.GetStringLength()}; }

// The member of an object by name, or nullptr.
const Json* member(const Json& object, const char* key) {
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Cuts `text` to at most `limit` bytes, not inside a UTF-8 sequence, and marks the cut.
std::string shortened(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text + "\u2026";
}

// Compact JSON of `v` appended to `out`, stopping once `out` is past
// kDumpBytes. Every level writes its bracket before going deeper, so the
// recursion is at most kDumpBytes deep, whatever the file nests.
void dumpInto(const Json& v, std::string& out) {
    if (out.size() > kDumpBytes) return;
    if (v.IsArray()) {
        out += '[';
        for (rapidjson::SizeType i = 0; i < v.Size() && out.size() <= kDumpBytes; ++i) {
            if (i) out += ',';
            dumpInto(v[i], out);
        }
        out += ']';
    } else if (v.IsObject()) {
        out += '{';
        for (auto m = v.MemberBegin(); m != v.MemberEnd() && out.size() <= kDumpBytes; ++m) {
            if (m != v.MemberBegin()) out += ',';
            dumpInto(m->name, out);
            out += ':';
            dumpInto(m->value, out);
        }
        out += '}';
    } else {
        // Leaves as RapidJSON writes them (escapes, number forms); a long text
        // is cut before it is copied.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        if (v.IsString()) writer.String(v.GetString(), std::min<rapidjson::SizeType>(v.GetStringLength(), kDumpBytes + 1));
        else v.Accept(writer);
        out.append(buffer.GetString(), buffer.GetSize());
    }
}

// A value as compact JSON, for error lines; a long one is cut short.
std::string dump(const Json& v) {
    std::string out;
    dumpInto(v, out);
    return shortened(std::move(out), kDumpBytes);
}

bool sameKey(const Json& a, const Json& b) {
    return a.GetStringLength() == b.GetStringLength() &&
           std::memcmp(a.GetString(), b.GetString(), a.GetStringLength()) == 0;
}

// The index of the first member of `object` whose key an earlier member already
// has, or its member count.
rapidjson::SizeType firstRepeat(const Json& object, std::unordered_set<std::string_view>& seen) {
    const rapidjson::SizeType count = object.MemberCount();
    auto m = object.MemberBegin();
    // The few members of an ordinary object are compared pairwise: cheaper than hashing them.
    if (count <= 8) {
        for (rapidjson::SizeType a = 1; a < count; ++a)
            for (rapidjson::SizeType b = 0; b < a; ++b)
                if (sameKey(m[a].name, m[b].name)) return a;
        return count;
    }
    seen.clear();
    for (rapidjson::SizeType a = 0; a < count; ++a)
        if (!seen.insert(keyOf(m[a])).second) return a;
    return count;
}

bool holdsValues(const Json& v) { return (v.IsObject() && v.MemberCount() > 0) || (v.IsArray() && !v.Empty()); }

// The first key written twice in one object, anywhere in the tree, in the order
// the file reads: a later copy would be silently ignored by one reader and seen
// by another. Walked with a stack of its own, not by recursion.
const Json* repeatedKey(const Json& root) {
    struct Level {
        const Json* value;
        rapidjson::SizeType next;
        rapidjson::SizeType repeat;  // objects: the first member repeating a key
    };
    std::vector<Level> levels;
    std::unordered_set<std::string_view> seen;
    auto enter = [&](const Json& v) {
        if (!holdsValues(v)) return;
        levels.push_back({&v, 0, v.IsObject() ? firstRepeat(v, seen) : 0});
    };
    enter(root);
    while (!levels.empty()) {
        Level& level = levels.back();
        const Json& v = *level.value;
        const Json* deeper;
        if (v.IsArray()) {
            const rapidjson::SizeType count = v.Size();
            while (level.next < count && !holdsValues(v[level.next])) ++level.next;
            if (level.next == count) {
                levels.pop_back();
                continue;
            }
            deeper = &v[level.next++];
        } else {
            const rapidjson::SizeType count = v.MemberCount();
            auto m = v.MemberBegin();
            while (level.next < count && level.next != level.repeat && !holdsValues(m[level.next].value)) ++level.next;
            if (level.next == count) {
                levels.pop_back();
                continue;
            }
            if (level.next == level.repeat) return &m[level.next].name;
            deeper = &m[level.next++].value;
        }
        enter(*deeper);  // `level` may move now
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Parsing. RapidJSON 1.1.0's own number conversion is not safe on every input:
// its full-precision path reads out of bounds on a long run of zeros and shifts
// by zero bits on "0E077", and its normal path overflows an int adding
// exponents. So the reader hands numbers over as their text
// (kParseNumbersAsStringsFlag) and the handler below converts them. The
// iterative parser (kParseIterativeFlag) keeps its nesting on the heap, not on
// the call stack, and the handler stops it past kMaxNesting. Parsing in place
// (kParseInsituFlag) copies no text and no number a second time, which keeps
// the whole about as fast as RapidJSON's own conversion was.

std::string lineAndColumn(std::string_view text, std::size_t byte) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Whether a number's text names a magnitude of 1 or more: what from_chars does
// not say about a number it finds out of a double's range. The text is valid
// JSON, as the reader checked.
[[maybe_unused]] bool atLeastOne(std::string_view t) {
    std::size_t i = !t.empty() && t.front() == '-' ? 1 : 0;
    const auto digit = [&] { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
    long long power = 0;  // of ten, of the first digit that is not 0
    bool nonzero = false;
    const std::size_t whole = i;
    while (digit()) ++i;
    for (std::size_t k = whole; k < i && !nonzero; ++k)
        if (t[k] != '0') {
            power = static_cast<long long>(i - 1 - k);
            nonzero = true;
        }
    if (i < t.size() && t[i] == '.') {
        const std::size_t fraction = ++i;
        for (; digit(); ++i)
            if (!nonzero && t[i] != '0') {
                power = -static_cast<long long>(i - fraction + 1);
                nonzero = true;
            }
    }
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool negative = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        // Far past any double's exponent it no longer matters how far.
        for (; digit(); ++i)
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (t[i] - '0');
        if (negative) exponent = -exponent;
    }
    return nonzero && power + exponent >= 0;
}

// The double a number's text names, correctly rounded; false when it is beyond
// a double's range. One too small for a double reads as the nearest double, 0 or
// a denormal: a designer writing 1e-400 means "nothing", and both builds agree.
bool toDouble(std::string_view text, double& out) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 17000
    // This libc++ (the browser build's) reads no floating-point from_chars;
    // its strtod rounds correctly too, gives infinity beyond the range and the
    // nearest double below it. Copied for the end strtod needs.
    const std::string copy(text);
    char* stop = nullptr;
    out = std::strtod(copy.c_str(), &stop);
    return std::isfinite(out);
#else
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec == std::errc()) return true;
    // Out of range, and `out` left alone: too large, or too small for a denormal.
    if (atLeastOne(text)) return false;
    out = text.front() == '-' ? -0.0 : 0.0;
    return true;
#endif
}

// Every number of a scene lands in a float or an int field: one no float holds
// cannot be meant, and would silently be infinity.
constexpr double kLargestNumber = std::numeric_limits<float>::max();
constexpr const char* kLargestNumberText = "3.4e38";

std::string tooLargeText(std::string_view number) {
    return "the number " + shortened(std::string(number), 32) + " is too large (a scene's numbers reach at most " +
           kLargestNumberText + ")";
}

// Forwards the reader's events into the document, converting numbers and
// stopping the parse at a nesting too deep or a number too large.
class SceneJsonHandler {
public:
    explicit SceneJsonHandler(rapidjson::Document& doc) : doc_(doc) {}

    enum class Stop { None, TooDeep, TooLarge };
    Stop stop() const { return stop_; }
    const std::string& number() const { return number_; }

    bool Null() { return doc_.Null(); }
    bool Bool(bool b) { return doc_.Bool(b); }
    // The reader's code names these; with numbers handed over as text it never calls them.
    bool Int(int i) { return doc_.Int(i); }
    bool Uint(unsigned u) { return doc_.Uint(u); }
    bool Int64(std::int64_t i) { return doc_.Int64(i); }
    bool Uint64(std::uint64_t u) { return doc_.Uint64(u); }
    bool Double(double d) { return doc_.Double(d); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        const std::string_view t(text, length);
        // A whole number stays one, as RapidJSON's own conversion kept it, so a
        // whole-number field still tells 3 from 3.0; beyond 64 bits it is read
        // as a double like the rest.
        if (t.find_first_of(".eE") == std::string_view::npos) {
            if (t.front() == '-') {
                std::int64_t v = 0;
                if (auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
                    ec == std::errc() && ptr == t.data() + t.size())
                    return doc_.Int64(v);
            } else {
                std::uint64_t v = 0;
                if (auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
                    ec == std::errc() && ptr == t.data() + t.size())
                    return doc_.Uint64(v);
            }
        }
        double d = 0;
        if (!toDouble(t, d) || std::fabs(d) > kLargestNumber) {
            stop_ = Stop::TooLarge;
            number_ = std::string(t.substr(0, 64));
            return false;
        }
        return doc_.Double(d);
    }
    bool String(const char* s, rapidjson::SizeType length, bool copy) { return doc_.String(s, length, copy); }
    bool Key(const char* s, rapidjson::SizeType length, bool copy) { return doc_.Key(s, length, copy); }
    bool StartObject() { return enter() && doc_.StartObject(); }
    bool EndObject(rapidjson::SizeType members) {
        --depth_;
        return doc_.EndObject(members);
    }
    bool StartArray() { return enter() && doc_.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) {
        --depth_;
        return doc_.EndArray(elements);
    }

private:
    bool enter() {
        if (depth_ == kMaxNesting) {
            stop_ = Stop::TooDeep;
            return false;
        }
        ++depth_;
        return true;
    }

    rapidjson::Document& doc_;
    int depth_ = 0;
    Stop stop_ = Stop::None;
    std::string number_;
};

// Parses `text` into `doc`, in place in `buffer` (a copy of `text`, which the
// tree's texts then point into); throws SceneError naming `label` and where in
// the text.
void parseScene(rapidjson::Document& doc, std::string& buffer, std::string_view text, const std::string& label) {
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag |
                                rapidjson::kParseCommentsFlag | rapidjson::kParseNumbersAsStringsFlag;
    // A byte order mark is skipped, as RapidJSON's own reading from memory does.
    const std::size_t start = buffer.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    rapidjson::ParseResult result;
    SceneJsonHandler::Stop stop = SceneJsonHandler::Stop::None;
    std::string number;
    auto generate = [&](rapidjson::Document& target) {
        // It reads up to the first NUL byte, as reading from memory did.
        rapidjson::InsituStringStream in(buffer.data() + start);
        rapidjson::Reader reader;
        SceneJsonHandler handler(target);
        result = reader.Parse<kFlags>(in, handler);
        stop = handler.stop();
        number = handler.number();
        return !result.IsError();
    };
    doc.Populate(generate);
    if (!result.IsError()) return;
    const std::size_t offset = start + result.Offset();
    const std::string where = lineAndColumn(text, offset);
    if (stop == SceneJsonHandler::Stop::TooDeep)
        throw SceneError(label, "", "", "[ and { nest more than " + std::to_string(kMaxNesting) + " deep at " + where);
    if (stop == SceneJsonHandler::Stop::TooLarge) throw SceneError(label, "", "", tooLargeText(number) + " at " + where);
    if (result.Code() == rapidjson::kParseErrorNumberTooBig) {
        // The reader's own scan gives up on some numbers before the handler
        // sees them (1e400): the same words, the number taken from the text.
        std::string_view rest = text.substr(std::min(offset, text.size()));
        rest = rest.substr(0, std::min(rest.find_first_not_of("+-.eE0123456789"), rest.size()));
        throw SceneError(label, "", "", tooLargeText(rest) + " at " + where);
    }
    throw SceneError(label, "", "", "not valid JSON at " + where + ": " + rapidjson::GetParseError_En(result.Code()));
}

// ---------------------------------------------------------------------------
// FieldSource over a JSON value. Children are wrapped on demand and kept, so
// references to them stay valid for the whole load.

class JsonSource final : public FieldSource {
public:
    explicit JsonSource(const Json* value) : value_(value) {}

    const Json& json() const { return *value_; }

    Kind kind() const override {
        switch (value_->GetType()) {
            case rapidjson::kFalseType:
            case rapidjson::kTrueType: return Kind::Bool;
            case rapidjson::kNumberType: return Kind::Number;
            case rapidjson::kStringType: return Kind::String;
            case rapidjson::kArrayType: return Kind::Array;
            case rapidjson::kObjectType: return Kind::Object;
            case rapidjson::kNullType: break;
        }
        return Kind::Null;
    }
    bool asBool() const override { return value_->GetBool(); }
    double asNumber() const override { return value_->GetDouble(); }
    bool isInteger() const override { return value_->IsInt(); }
    std::string asString() const override { return stringOf(*value_); }
    std::size_t size() const override { return value_->IsArray() ? value_->Size() : 0; }
    bool numbers(double* out, std::size_t count) const override {
        if (!value_->IsArray() || value_->Size() != count) return false;
        for (rapidjson::SizeType i = 0; i < count; ++i) {
            const Json& v = (*value_)[i];
            if (!v.IsNumber()) return false;
            out[i] = v.GetDouble();
        }
        return true;
    }
    const FieldSource& at(std::size_t index) const override { return elements().at(index); }
    void forEachMember(const std::function<void(std::string_view, const FieldSource&)>& visit) const override {
        const auto& members = elements();
        std::size_t i = 0;
        for (auto it = value_->MemberBegin(); it != value_->MemberEnd(); ++it, ++i) visit(keyOf(*it), members[i]);
    }

private:
    // An array's elements or an object's members, wrapped all at once the first
    // time one is asked for: one allocation for a whole [x, y, z], and most
    // values are leaves that never wrap anything.
    const std::vector<JsonSource>& elements() const {
        if (!wrapped_ && value_->IsArray()) {
            wrapped_ = true;
            children_.reserve(value_->Size());
            for (const Json& child : value_->GetArray()) children_.emplace_back(&child);
        } else if (!wrapped_ && value_->IsObject()) {
            wrapped_ = true;
            children_.reserve(value_->MemberCount());
            for (const auto& member : value_->GetObject()) children_.emplace_back(&member.value);
        }
        return children_;
    }
    const Json* value_;
    mutable std::vector<JsonSource> children_;
    mutable bool wrapped_ = false;
};

const Json* jsonOf(const FieldSource& source) { return &static_cast<const JsonSource&>(source).json(); }

// Names of scenes and templates become file names: keep them to plain words.
bool plainName(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.' || c == ' ';
    }) && name.find("..") == std::string_view::npos;
}

// Include paths stay inside the scene folder, and short enough to name in an error.
bool safeRelativePath(std::string_view path) {
    if (path.empty() || path.size() > 255 || path.front() == '/' || path.find('\\') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        auto part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Descriptions: what a file says, with prefabs expanded and overrides applied,
// before any object exists.

struct FieldValue {
    std::string name;
    const FieldInfo* info;
    const Json* value;
    const std::string* file;
};

struct ComponentDesc {
    const ClassInfo* type = nullptr;
    bool enabled = true;
    std::vector<FieldValue> fields;
    const std::string* file = nullptr;

    void set(FieldValue v) {
        for (auto& f : fields)
            if (f.name == v.name) {
                f = v;
                return;
            }
        fields.push_back(v);
    }
};

struct NodeDesc {
    std::string name;
    std::string tag;
    bool active = true;
    Vec3 position{};
    Vec3 rotation{};
    Vec3 scale = Vec3::one();
    bool prefabRoot = false;
    std::vector<ComponentDesc> components;
    std::vector<NodeDesc> children;
    const std::string* file = nullptr;
    std::size_t objects = 1;  // this one and all it holds
};

// Siblings smaller than this are searched in place; larger ones by name through
// an index built once a load, so many names looked up among many siblings cost
// no more than reading them.
constexpr std::size_t kIndexSiblingsAbove = 16;

// The children of description nodes by name, for the overrides of one placement.
class ChildNames {
public:
    NodeDesc* find(NodeDesc& parent, std::string_view name) {
        if (parent.children.size() <= kIndexSiblingsAbove) {
            for (NodeDesc& c : parent.children)
                if (c.name == name) return &c;
            return nullptr;
        }
        auto [it, fresh] = index_.try_emplace(&parent);
        // The first child of a name answers, as a search in place finds it.
        if (fresh)
            for (std::size_t i = 0; i < parent.children.size(); ++i) it->second.try_emplace(parent.children[i].name, i);
        auto found = it->second.find(name);
        return found == it->second.end() ? nullptr : &parent.children[found->second];
    }

private:
    std::unordered_map<const NodeDesc*, std::unordered_map<std::string_view, std::size_t>> index_;
};

}  // namespace

// A scene's description kept between loads: it points into the parsed files it
// came from, so it holds only while each of them is still the same parse.
struct SceneLibrary::DescribedScene {
    std::vector<NodeDesc> nodes;
    std::vector<std::pair<std::string, std::uint64_t>> files;  // relative path, parse serial
};

// One load: expands descriptions, builds the detached objects, then resolves
// every reference. Any error aborts the load with a SceneError.
class SceneBuild final : public LoadContext {
public:
    explicit SceneBuild(SceneLibrary& library) : library_(library) {}

    // ---- descriptions

    // A file the description reads, remembered so a kept description can tell
    // whether it still holds.
    const SceneLibrary::Document& use(const std::string& relativePath) {
        const SceneLibrary::Document& doc = library_.document(relativePath);
        noteFile(doc);
        return doc;
    }
    void noteFile(const SceneLibrary::Document& doc) {
        for (const auto& f : usedFiles_)
            if (f.first == doc.label) return;
        usedFiles_.emplace_back(doc.label, doc.serial);
    }
    std::vector<std::pair<std::string, std::uint64_t>> takeUsedFiles() { return std::move(usedFiles_); }

    void collectFile(const SceneLibrary::Document& doc, bool topLevel, std::vector<NodeDesc>& out) {
        if (auto again = std::find(fileStack_.begin(), fileStack_.end(), &doc); again != fileStack_.end()) {
            std::string through;
            for (auto f = again + 1; f != fileStack_.end(); ++f) through += (through.empty() ? "" : ", ") + (*f)->label;
            throw SceneError(doc.label, "", "include",
                             "the file includes itself" + (through.empty() ? "" : " (through " + through + ")"));
        }
        fileStack_.push_back(&doc);
        const Json& root = doc.root;
        if (!root.IsObject()) throw SceneError(doc.label, "", "", "a scene file holds one JSON object");
        for (const auto& m : root.GetObject()) {
            const std::string_view key = keyOf(m);
            if (key == "scene") {
                if (!m.value.IsString()) throw SceneError(doc.label, "", "scene", "expected the scene's name");
                if (!topLevel) throw SceneError(doc.label, "", "scene", "an included file cannot name a scene");
            } else if (key != "include" && key != "objects") {
                throw SceneError(doc.label, "", std::string(key), "unknown key (expected scene, include, objects)");
            }
        }
        if (const Json* objects = member(root, "objects")) {
            if (!objects->IsArray()) throw SceneError(doc.label, "", "objects", "expected a list of objects");
            for (const Json& node : objects->GetArray()) out.push_back(describe(node, doc.label, ""));
        }
        if (const Json* includes = member(root, "include")) {
            if (!includes->IsArray()) throw SceneError(doc.label, "", "include", "expected a list of file names");
            for (const Json& inc : includes->GetArray()) {
                if (!inc.IsString() || !safeRelativePath(stringOf(inc)))
                    throw SceneError(doc.label, "", "include",
                                     "expected a file name inside the scene folder, found " + dump(inc));
                // Includes of includes, or one file included many times, could
                // otherwise make a few small files describe the same objects
                // without end.
                if (++includes_ > kMaxIncludes)
                    throw SceneError(doc.label, "", "include",
                                     "a scene reads at most " + std::to_string(kMaxIncludes) + " included files");
                const SceneLibrary::Document* child;
                try {
                    child = &use(stringOf(inc));
                } catch (const SceneError& e) {
                    if (e.file.empty()) throw SceneError(doc.label, "", "include", e.what());
                    throw;
                }
                collectFile(*child, false, out);
            }
        }
        fileStack_.pop_back();
    }

    NodeDesc describe(const Json& node, const std::string& file, const std::string& parentPath) {
        const std::string* filePtr = intern(file);
        std::string path = parentPath;
        if (!node.IsObject()) throw SceneError(file, parentPath, "", "expected an object, found " + dump(node));
        const Json* nameValue = member(node, "name");
        std::string name = nameValue && nameValue->IsString() ? stringOf(*nameValue) : "";
        const Json* prefabValue = member(node, "prefab");
        path = parentPath.empty() ? name : parentPath + "/" + name;
        // Every walk over the objects (describing, copying, building, and the
        // runtime's own) recurses once a level.
        if (depth_ == kMaxObjectDepth)
            throw SceneError(file, path, "",
                             "objects nest more than " + std::to_string(kMaxObjectDepth) +
                                 " deep (a prefab placed in a prefab counts as a level)");
        ++depth_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{depth_};
        if (!prefabValue) countObjects(1, file, path);

        NodeDesc desc;
        if (prefabValue) {
            if (!prefabValue->IsString() || !plainName(stringOf(*prefabValue)))
                throw SceneError(file, path, "prefab", "expected a template name");
            std::string prefab = stringOf(*prefabValue);
            if (std::find(prefabStack_.begin(), prefabStack_.end(), prefab) != prefabStack_.end())
                throw SceneError(file, name.empty() ? (parentPath.empty() ? prefab : parentPath + "/" + prefab) : path,
                                 "prefab", "template " + prefab + " contains itself");
            const SceneLibrary::Document* doc;
            try {
                doc = &use("prefabs/" + prefab + ".prefab");
            } catch (const SceneError& e) {
                if (e.file.empty()) throw SceneError(file, path, "prefab", e.what());
                throw;
            }
            // A prefab placed many times (hiding places, babies) is described
            // once a load and copied.
            if (auto cached = prefabsDescribed_.find(doc); cached != prefabsDescribed_.end()) {
                countObjects(cached->second.objects, file, path);  // before the copy is made
                desc = cached->second;
            } else {
                prefabStack_.push_back(prefab);
                desc = describe(doc->root, doc->label, parentPath);
                prefabStack_.pop_back();
                prefabsDescribed_.emplace(doc, desc);
            }
            desc.prefabRoot = true;
            if (name.empty()) name = desc.name;
            path = parentPath.empty() ? name : parentPath + "/" + name;
        } else if (name.empty()) {
            throw SceneError(file, parentPath.empty() ? "(unnamed)" : parentPath + "/(unnamed)", "name",
                             "every object needs a name");
        }
        desc.file = desc.file ? desc.file : filePtr;
        if (!prefabValue) desc.file = filePtr;
        desc.name = name;

        for (const auto& m : node.GetObject()) {
            const std::string_view key = keyOf(m);
            const Json& v = m.value;
            if (key == "name" || key == "prefab") {
                if (key == "name" && !v.IsString()) throw SceneError(file, path, "name", "expected a text");
            } else if (key == "tag") {
                if (!v.IsString()) throw SceneError(file, path, "tag", "expected a text");
                desc.tag = stringOf(v);
            } else if (key == "active") {
                if (!v.IsBool()) throw SceneError(file, path, "active", "expected true or false");
                desc.active = v.GetBool();
            } else if (key == "position" || key == "rotation" || key == "scale") {
                applyTransform(desc, key, v, file, path);
            } else if (key == "components") {
                if (!v.IsArray()) throw SceneError(file, path, "components", "expected a list of components");
                for (const Json& c : v.GetArray()) desc.components.push_back(describeComponent(c, file, path));
            } else if (key == "children") {
                if (!v.IsArray()) throw SceneError(file, path, "children", "expected a list of objects");
                for (const Json& c : v.GetArray()) {
                    desc.children.push_back(describe(c, file, path));
                    desc.objects += desc.children.back().objects;
                }
            } else if (key == "set") {
                if (!prefabValue) throw SceneError(file, path, "set", "\"set\" belongs to a placed prefab");
            } else {
                throw SceneError(file, path, std::string(key),
                                 "unknown key (expected name, tag, active, position, rotation, scale, components, "
                                 "children, prefab, set)");
            }
        }
        if (const Json* overrides = member(node, "set"); overrides && prefabValue) {
            if (!overrides->IsObject()) throw SceneError(file, path, "set", "expected a group of overrides");
            ChildNames children;
            for (const auto& o : overrides->GetObject())
                applyOverride(desc, stringOf(o.name), o.value, file, path, children);
        }
        return desc;
    }

    void applyTransform(NodeDesc& desc, std::string_view key, const Json& v, const std::string& file,
                        const std::string& path) {
        auto vec = [&](Vec3& out) {
            if (key == "scale" && v.IsNumber()) {
                float s = v.GetFloat();
                out = {s, s, s};
                return;
            }
            if (!v.IsArray() || v.Size() != 3 || !v[0u].IsNumber() || !v[1u].IsNumber() || !v[2u].IsNumber())
                throw SceneError(file, path, std::string(key), "expected [x, y, z]");
            out = {v[0u].GetFloat(), v[1u].GetFloat(), v[2u].GetFloat()};
        };
        if (key == "position") vec(desc.position);
        else if (key == "rotation") vec(desc.rotation);
        else vec(desc.scale);
    }

    ComponentDesc describeComponent(const Json& c, const std::string& file, const std::string& path) {
        if (!c.IsObject()) throw SceneError(file, path, "components", "expected a component, found " + dump(c));
        const Json* cls = member(c, "class");
        if (!cls || !cls->IsString()) throw SceneError(file, path, "components", "a component needs a \"class\"");
        const ClassInfo* type = ClassInfo::find(stringOf(*cls));
        if (!type || !type->isA(Component::staticClass()) || !type->canCreate())
            throw SceneError(file, path, stringOf(*cls), "unknown component class");
        ComponentDesc desc;
        desc.type = type;
        desc.file = intern(file);
        for (const auto& m : c.GetObject()) {
            const std::string_view key = keyOf(m);
            if (key == "class") continue;
            if (key == "enabled") {
                if (!m.value.IsBool()) throw SceneError(file, path, type->name() + ".enabled", "expected true or false");
                desc.enabled = m.value.GetBool();
                continue;
            }
            const FieldInfo* info = type->field(key);
            if (!info) throw SceneError(file, path, type->name() + "." + std::string(key), "unknown field");
            desc.fields.push_back({std::string(key), info, &m.value, desc.file});
        }
        return desc;
    }

    // "[Child/Path:]Class.field", "[Child/Path:]active", "[Child/Path:]position" ...
    void applyOverride(NodeDesc& root, const std::string& key, const Json& v, const std::string& file,
                       const std::string& path, ChildNames& children) {
        std::string target = key;
        NodeDesc* node = &root;
        std::string nodePath = path;
        if (auto colon = key.find(':'); colon != std::string::npos) {
            std::string childPath = key.substr(0, colon);
            target = key.substr(colon + 1);
            std::size_t start = 0;
            while (start <= childPath.size()) {
                auto end = childPath.find('/', start);
                if (end == std::string::npos) end = childPath.size();
                NodeDesc* child = children.find(*node, std::string_view(childPath).substr(start, end - start));
                if (!child) throw SceneError(file, path, key, "the prefab has no child " + childPath);
                node = child;
                start = end + 1;
            }
            nodePath = path + "/" + childPath;
        }
        if (target == "active") {
            if (!v.IsBool()) throw SceneError(file, nodePath, key, "expected true or false");
            node->active = v.GetBool();
            return;
        }
        if (target == "tag") {
            if (!v.IsString()) throw SceneError(file, nodePath, key, "expected a text");
            node->tag = stringOf(v);
            return;
        }
        if (target == "position" || target == "rotation" || target == "scale") {
            applyTransform(*node, target, v, file, nodePath);
            return;
        }
        auto dot = target.find('.');
        if (dot == std::string::npos)
            throw SceneError(file, nodePath, key, "expected Class.field, active, tag, position, rotation or scale");
        std::string className = target.substr(0, dot), fieldName = target.substr(dot + 1);
        auto comp = std::find_if(node->components.begin(), node->components.end(),
                                 [&](const ComponentDesc& c) { return c.type->name() == className; });
        if (comp == node->components.end())
            throw SceneError(file, nodePath, key, "the object has no " + className + " component");
        if (fieldName == "enabled") {
            if (!v.IsBool()) throw SceneError(file, nodePath, key, "expected true or false");
            comp->enabled = v.GetBool();
            return;
        }
        const FieldInfo* info = comp->type->field(fieldName);
        if (!info) throw SceneError(file, nodePath, key, "unknown field");
        comp->set({fieldName, info, &v, intern(file)});
    }

    // ---- objects

    std::unique_ptr<Object> build(const NodeDesc& desc, Object* base) {
        auto object = ObjectFactory::make(desc.name);
        // The object's path is spelt out only for an error or a reference kept
        // for later: most of the thousands of objects of a level need neither.
        namePath_.push_back(&desc.name);
        ObjectFactory::setActiveSelf(*object, desc.active);
        object->setTag(desc.tag);
        object->setLocalPosition(desc.position);
        object->setLocalRotation(Quat::euler(desc.rotation));
        object->setLocalScale(desc.scale);
        Object* myBase = desc.prefabRoot ? object.get() : base;
        for (const auto& c : desc.components) {
            Component* component = object->addComponent(*c.type);
            if (auto* b = component->asBehaviour(); b && !c.enabled) disabled_.push_back(b);
            for (const auto& f : c.fields) {
                current_.file = f.file;
                current_.type = c.type;
                current_.fieldName = &f.name;
                current_.base = myBase;
                JsonSource source(f.value);
                try {
                    f.info->read(component, source, *this);
                } catch (FieldError& e) {
                    throw SceneError(*f.file, currentPath(), current_.field() + e.where, e.what());
                }
            }
        }
        for (const auto& child : desc.children) ObjectFactory::addChild(*object, build(child, myBase));
        namePath_.pop_back();
        return object;
    }

    std::string currentPath() const {
        std::string path;
        for (const std::string* name : namePath_) {
            if (!path.empty()) path += '/';
            path += *name;
        }
        return path;
    }

    // ---- references, resolved once every object exists

    void resolveObject(const FieldSource& path, Ref<Object>& out) override {
        pending_.push_back({PendingContext(current_, currentPath()), jsonOf(path), [&out](Object* o) { out = Ref<Object>(o); }});
    }

    void resolveComponent(const FieldSource& path, const ClassInfo& wanted,
                          std::function<void(Component*)> assign) override {
        pending_.push_back({PendingContext(current_, currentPath()), jsonOf(path),
                            [&wanted, assign = std::move(assign)](Object* o) {
                                if (!o) {
                                    assign(nullptr);
                                    return;
                                }
                                Component* c = o->getComponent(wanted);
                                if (!c) throw FieldError(o->name() + " has no " + wanted.name() + " component");
                                assign(c);
                            }});
    }

    void resolveTemplate(const FieldSource& name, Template& out) override {
        const Json& j = *jsonOf(name);
        if (j.IsNull()) {
            out = Template();
            return;
        }
        if (!j.IsString() || !plainName(stringOf(j))) throw FieldError("expected a template name");
        std::string n = stringOf(j);
        templates_.push_back({PendingContext(current_, currentPath()), n});
        out = Template(n);
    }

    void resolveEventPassing(const FieldSource& bindings, SceneEvent& out, std::optional<ArgType> passed) override {
        const Json& list = *jsonOf(bindings);
        out.clear();
        if (!list.IsArray()) throw FieldError("expected a list of { \"on\": PATH, \"call\": \"Class.Operation\" }");
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
            const Json& b = list[i];
            std::string where = "[" + std::to_string(i) + "]";
            const Json* on = b.IsObject() ? member(b, "on") : nullptr;
            const Json* callValue = b.IsObject() ? member(b, "call") : nullptr;
            if (!on || !callValue || !callValue->IsString())
                throw FieldError("expected { \"on\": PATH, \"call\": \"Class.Operation\", \"arg\": VALUE }", where);
            for (const auto& m : b.GetObject())
                if (keyOf(m) != "on" && keyOf(m) != "call" && keyOf(m) != "arg")
                    throw FieldError("unknown key " + stringOf(m.name), where);
            std::string call = stringOf(*callValue);
            auto dot = call.find('.');
            if (dot == std::string::npos) throw FieldError("expected Class.Operation, found " + call, where);
            std::string className = call.substr(0, dot), opName = call.substr(dot + 1);
            const ClassInfo* type = className == "Object" ? &objectOperations() : ClassInfo::find(className);
            if (!type) throw FieldError("unknown class " + className, where);
            const OpInfo* op = type->op(opName);
            if (!op) throw FieldError("unknown operation " + call, where);
            const Json* argJson = member(b, "arg");
            Value arg;
            if (op->arg == ArgType::None) {
                if (argJson) throw FieldError(call + " takes no argument", where);
            } else {
                if (argJson) arg = readArg(*argJson, op->arg, call, where);
                else if (passed == op->arg) arg = float{};  // the event passes its own value
                else throw FieldError(call + " takes an argument (" + argTypeName(op->arg) + ")", where);
            }
            out.add({{}, type, op, arg});
            std::size_t index = out.bindings().size() - 1;
            PendingContext ctx(current_, currentPath());
            ctx.field += where;
            pending_.push_back({ctx, on,
                                [&out, index, type](Object* o) {
                                    if (!o) throw FieldError("a binding needs a target");
                                    auto& binding = const_cast<SceneEvent::Binding&>(out.bindings()[index]);
                                    if (type == &objectOperations()) {
                                        binding.target = Ref<Handled>(o);
                                        return;
                                    }
                                    Component* c = o->getComponent(*type);
                                    if (!c) throw FieldError(o->name() + " has no " + type->name() + " component");
                                    binding.target = Ref<Handled>(c);
                                }});
            if (op->arg == ArgType::Object) {
                pending_.push_back({ctx, argJson,
                                    [&out, index](Object* o) {
                                        auto& binding = const_cast<SceneEvent::Binding&>(out.bindings()[index]);
                                        binding.arg = Ref<Object>(o);
                                    }});
            }
        }
    }

    Value readArg(const Json& j, ArgType type, const std::string& call, const std::string& where) {
        auto fail = [&](const char* wanted) -> Value {
            throw FieldError(call + " takes " + wanted + ", found " + dump(j), where);
        };
        switch (type) {
            case ArgType::Int:
                if (!j.IsInt()) return fail("a whole number");
                return j.GetInt();
            case ArgType::Float:
                if (!j.IsNumber()) return fail("a number");
                return j.GetFloat();
            case ArgType::Bool:
                if (!j.IsBool()) return fail("true or false");
                return j.GetBool();
            case ArgType::String:
                if (!j.IsString()) return fail("a text");
                return stringOf(j);
            case ArgType::Object:
                if (!j.IsString() && !j.IsNull()) return fail("an object path");
                return Ref<Object>();
            case ArgType::None: break;
        }
        return {};
    }

    // roots: the scene's roots (or the template's single root).
    void resolveAll(const std::vector<Object*>& roots, bool isTemplate) {
        for (auto& p : pending_) {
            Object* target = nullptr;
            const Json& j = *p.path;
            try {
                if (j.IsNull()) {
                    target = nullptr;
                } else if (!j.IsString()) {
                    throw FieldError("expected an object path, found " + dump(j));
                } else {
                    target = lookup(stringOf(j), p.ctx.base, roots, isTemplate);
                }
                p.assign(target);
            } catch (FieldError& e) {
                throw SceneError(*p.ctx.file, p.ctx.objectPath, p.ctx.field + e.where, e.what());
            }
        }
        for (auto& t : templates_) {
            try {
                library_.checkTemplate(t.name);
            } catch (const std::exception& e) {
                throw SceneError(*t.ctx.file, t.ctx.objectPath, t.ctx.field, e.what());
            }
        }
    }

    Object* lookup(const std::string& path, Object* base, const std::vector<Object*>& roots, bool isTemplate) {
        if (path == ".") {
            if (!base) throw FieldError("\".\" names a prefab's root; this object is not in a prefab");
            return base;
        }
        std::string_view p = path;
        bool absolute = !p.empty() && p.front() == '/';
        if (absolute) {
            if (isTemplate) throw FieldError("a template cannot name scene objects (" + path + ")");
            p.remove_prefix(1);
            base = nullptr;
        }
        if (p.empty()) throw FieldError("empty object path");
        std::vector<Object*> matches;
        findAll(base, p, roots, matches);
        if (matches.empty()) throw FieldError("no object at " + path);
        if (matches.size() > 1) throw FieldError(std::to_string(matches.size()) + " objects answer to " + path);
        return matches.front();
    }

    // Every object at `path` below `from` (below the roots when null). It
    // recurses once a name of the path, only into objects that exist.
    void findAll(Object* from, std::string_view path, const std::vector<Object*>& roots, std::vector<Object*>& out) {
        auto slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        forNamed(from, roots, first, [&](Object* c) {
            if (slash == std::string_view::npos) out.push_back(c);
            else findAll(c, path.substr(slash + 1), roots, out);
        });
    }

    // The children of `parent` (the roots when null) named `name`.
    template <class Visit>
    void forNamed(Object* parent, const std::vector<Object*>& roots, std::string_view name, Visit&& visit) {
        const std::size_t count = parent ? parent->childCount() : roots.size();
        auto at = [&](std::size_t i) { return parent ? parent->child(i) : roots[i]; };
        if (count <= kIndexSiblingsAbove) {
            for (std::size_t i = 0; i < count; ++i)
                if (Object* c = at(i); c->name() == name) visit(c);
            return;
        }
        auto [it, fresh] = objectsByName_.try_emplace(parent);
        if (fresh)
            for (std::size_t i = 0; i < count; ++i) it->second.emplace(at(i)->name(), at(i));
        auto [begin, end] = it->second.equal_range(name);
        for (auto m = begin; m != end; ++m) visit(m->second);
    }

    void applyDisabled() {
        // Set after every field is read: nothing runs until the runtime attaches the tree.
        for (Behaviour* b : disabled_) b->setEnabled(false);
    }

    const std::string* intern(const std::string& s) { return library_.intern(s); }

private:
    void countObjects(std::size_t n, const std::string& file, const std::string& path) {
        if (kMaxObjects - objects_ < n)
            throw SceneError(file, path, "",
                             "the scene makes more than " + std::to_string(kMaxObjects) +
                                 " objects (each placed prefab counted with all it holds)");
        objects_ += n;
    }

    // Where the field being read stands, without composing a single text:
    // most fields are read and never named.
    struct ReadingField {
        const std::string* file = nullptr;
        const ClassInfo* type = nullptr;
        const std::string* fieldName = nullptr;
        Object* base = nullptr;
        std::string field() const { return type->name() + "." + *fieldName; }
    };
    // The same, kept with a reference until every object exists.
    struct PendingContext {
        PendingContext(const ReadingField& r, std::string path)
            : file(r.file), objectPath(std::move(path)), field(r.field()), base(r.base) {}
        const std::string* file = nullptr;
        std::string objectPath;
        std::string field;
        Object* base = nullptr;
    };
    struct Pending {
        PendingContext ctx;
        const Json* path;
        std::function<void(Object*)> assign;
    };
    struct PendingTemplate {
        PendingContext ctx;
        std::string name;
    };

    SceneLibrary& library_;
    std::vector<const SceneLibrary::Document*> fileStack_;
    std::vector<std::string> prefabStack_;
    std::map<const SceneLibrary::Document*, NodeDesc> prefabsDescribed_;
    std::vector<Pending> pending_;
    std::vector<PendingTemplate> templates_;
    std::vector<Behaviour*> disabled_;
    std::vector<std::pair<std::string, std::uint64_t>> usedFiles_;
    ReadingField current_;
    std::vector<const std::string*> namePath_;  // names from the root to the object being built
    int depth_ = 0;                             // objects being described, one inside the other
    std::size_t objects_ = 0;                   // described so far
    std::size_t includes_ = 0;                  // included files read so far
    // Large sibling groups by name, once every object exists (the roots under null).
    std::unordered_map<const Object*, std::unordered_multimap<std::string_view, Object*>> objectsByName_;
};

SceneLibrary::SceneLibrary(std::filesystem::path dir) : dir_(std::move(dir)) {}

SceneLibrary::~SceneLibrary() = default;

const SceneLibrary::Document& SceneLibrary::adopt(const std::string& label, std::string_view text) {
    auto doc = std::make_unique<Document>();
    doc->label = label;
    doc->serial = ++parses_;
    // Files are held to the limit as they are read; a text handed over (the
    // fuzz target, tools) is held to it here.
    if (text.size() > kMaxFileBytes)
        throw SceneError(label, "", "", "the text is " + std::to_string(text.size()) + " bytes, more than the " +
                                            files::sizeText(kMaxFileBytes) + " allowed");
    doc->text.assign(text);
    parseScene(doc->root, doc->text, text, label);
    if (const Json* key = repeatedKey(doc->root))
        throw SceneError(label, "", stringOf(*key), "the key is written twice in one object");
    return *documents_.insert_or_assign(label, std::move(doc)).first->second;
}

const SceneLibrary::Document& SceneLibrary::document(const std::string& relativePath) {
    std::filesystem::path file = dir_ / relativePath;
    auto it = documents_.find(relativePath);
    // Each file is looked at once a load; a parsed file is kept while the file
    // on disk keeps its time and size, so a designer's edit is seen at the
    // next load and an unchanged scene costs no parsing.
    if (it != documents_.end() && it->second->checkedIn == generation_) return *it->second;
    std::error_code ec;
    auto written = std::filesystem::last_write_time(file, ec);
    auto size = ec ? 0 : std::filesystem::file_size(file, ec);
    if (it != documents_.end() && !ec && it->second->written == written && it->second->size == size) {
        it->second->checkedIn = generation_;
        return *it->second;
    }
    // Only a regular file of sane size: a FIFO or a device in the folder would
    // otherwise hold the load up for good, a huge file take all the memory.
    std::string text, why;
    switch (files::readWhole(file, kMaxFileBytes, text, why)) {
        case files::ReadResult::Ok: break;
        case files::ReadResult::Missing:
            throw SceneError("", "", "", "cannot open " + relativePath + " in " + dir_.string());
        case files::ReadResult::Failed:
            throw SceneError("", "", "", "cannot open " + relativePath + " in " + dir_.string() + ": " + why);
    }
    if (relativePath.rfind("prefabs/", 0) == 0) {
        // A changed template is checked again when a scene next names it.
        std::string name = relativePath.substr(8);
        if (name.size() > 7) checkedTemplates_.erase(name.substr(0, name.size() - 7));
    }
    const Document& doc = adopt(relativePath, text);
    auto& stored = *documents_.at(relativePath);
    stored.written = written;
    stored.size = size;
    stored.checkedIn = generation_;
    return doc;
}

bool SceneLibrary::sceneExists(const std::string& name) const {
    return plainName(name) && std::filesystem::exists(dir_ / (name + ".scene"));
}

namespace {

std::unique_ptr<Scene> buildNodes(SceneBuild& build, const std::vector<NodeDesc>& nodes, const std::string& name) {
    auto scene = std::make_unique<Scene>(name);
    std::vector<Object*> roots;
    for (const auto& node : nodes) {
        roots.push_back(&ObjectFactory::addRoot(*scene, build.build(node, nullptr)));
    }
    build.resolveAll(roots, false);
    build.applyDisabled();
    return scene;
}

std::unique_ptr<Scene> buildFrom(SceneBuild& build, const SceneLibrary::Document& doc, const std::string& name) {
    std::vector<NodeDesc> nodes;
    build.collectFile(doc, true, nodes);
    return buildNodes(build, nodes, name);
}

}  // namespace

const std::string* SceneLibrary::intern(const std::string& name) { return &*fileNames_.insert(name).first; }

bool SceneLibrary::stillHolds(const DescribedScene& described) {
    for (const auto& [file, serial] : described.files) {
        try {
            if (document(file).serial != serial) return false;
        } catch (const SceneError&) {
            return false;  // described afresh, which reports the error in full
        }
    }
    return true;
}

std::unique_ptr<Scene> SceneLibrary::buildScene(const std::string& name) {
    if (!plainName(name)) throw SceneError("", "", "", "\"" + name + "\" is not a scene name");
    ++generation_;  // every file of this load is looked at again
    // A scene loaded again (the next level, a restart) is built from the
    // description of its last load while none of its files changed.
    auto kept = described_.find(name);
    if (kept != described_.end() && stillHolds(*kept->second)) {
        SceneBuild build(*this);
        return buildNodes(build, kept->second->nodes, name);
    }
    if (kept != described_.end()) described_.erase(kept);
    const Document& doc = document(name + ".scene");
    SceneBuild build(*this);
    build.noteFile(doc);
    auto described = std::make_unique<DescribedScene>();
    build.collectFile(doc, true, described->nodes);
    described->files = build.takeUsedFiles();
    auto scene = buildNodes(build, described->nodes, name);
    described_[name] = std::move(described);
    return scene;
}

std::unique_ptr<Scene> SceneLibrary::buildSceneText(std::string_view text, const std::string& label) {
    documents_.erase(label);
    const Document& doc = adopt(label, text);
    SceneBuild build(*this);
    const Json* named = doc.root.IsObject() ? member(doc.root, "scene") : nullptr;
    std::string name = named && named->IsString() ? stringOf(*named) : label;
    return buildFrom(build, doc, name);
}

std::unique_ptr<Object> SceneLibrary::buildTemplate(const std::string& name) {
    if (!plainName(name)) throw SceneError("", "", "", "\"" + name + "\" is not a template name");
    const Document& doc = document("prefabs/" + name + ".prefab");
    SceneBuild build(*this);
    rapidjson::Document placed;
    placed.SetObject();
    placed.AddMember("prefab", rapidjson::Value(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), placed.GetAllocator()),
                     placed.GetAllocator());
    NodeDesc desc = build.describe(placed, doc.label, "");
    auto root = build.build(desc, nullptr);
    build.resolveAll({root.get()}, true);
    build.applyDisabled();
    return root;
}

void SceneLibrary::checkTemplate(const std::string& name) {
    // Once per library, and marked first, so that a template naming itself ends.
    if (!checkedTemplates_.insert(name).second) return;
    try {
        buildTemplate(name);
    } catch (...) {
        checkedTemplates_.erase(name);
        throw;
    }
}

}  // namespace engine
