// Scene files as JSON: the parse with its limits and its own number handler,
// the check for a key written twice, and the short quotes of values that error
// lines show. What a parsed tree means to a scene is scene_description.cpp's.
#include "scene/scene_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "scene/scene_library.h"

namespace engine::scene {

// ---------------------------------------------------------------------------
// Quoting values.

namespace {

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

}  // namespace

// A value as compact JSON, for error lines; a long one is cut short.
std::string dump(const Json& v) {
    std::string out;
    dumpInto(v, out);
    return shortened(std::move(out), kDumpBytes);
}

// ---------------------------------------------------------------------------
// Keys written twice.

namespace {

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

}  // namespace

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
// reader recurses once a level of nesting, and the handler refuses the level
// past kMaxNesting before the reader goes into it, so no file takes more than
// a few hundred small frames of the stack; the reader's iterative form would
// keep them on the heap, at a fifth more time for every file. Parsing in place
// (kParseInsituFlag) copies no text and no number a second time, which keeps
// the whole about as fast as RapidJSON's own conversion was.

namespace {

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

}  // namespace

// Parses `text` into `doc`, in place in `buffer` (a copy of `text`, which the
// tree's texts then point into); throws SceneError naming `label` and where in
// the text.
void parseScene(rapidjson::Document& doc, std::string& buffer, std::string_view text, const std::string& label) {
    constexpr unsigned kFlags =
        rapidjson::kParseInsituFlag | rapidjson::kParseCommentsFlag | rapidjson::kParseNumbersAsStringsFlag;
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
    if (stop == SceneJsonHandler::Stop::TooDeep) {
        // The reader stops just past the bracket that went one level too deep.
        const std::string bracket = lineAndColumn(text, offset > start ? offset - 1 : offset);
        throw SceneError(label, "", "", "[ and { nest more than " + std::to_string(kMaxNesting) + " deep at " + bracket);
    }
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

}  // namespace engine::scene
