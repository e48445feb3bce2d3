// Field writers: a field's value written back in the scene files' notation,
// for the driver's inspect. The rules are in class_info.h, above FieldWriter.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine/audio/sound_clip.h"
#include "engine/class_info.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/scene_event.h"
#include "engine/template.h"
#include "engine/ui/float_event.h"
#include "engine/ui/image.h"

namespace engine {
namespace {

// A scene file's text, for a reader asked outside a load.
class TextSource final : public FieldSource {
public:
    explicit TextSource(std::string text) : text_(std::move(text)) {}
    // Only kind() and asString() carry anything; the remaining answers are fixed ones for a value
    // that is neither number, list nor object.
    Kind kind() const override { return Kind::String; }
    bool asBool() const override { return false; }
    double asNumber() const override { return 0; }
    bool isInteger() const override { return false; }
    std::string asString() const override { return text_; }
    std::size_t size() const override { return 0; }
    const FieldSource& at(std::size_t) const override { throw FieldError("not a list"); }
    void forEachMember(const std::function<void(std::string_view, const FieldSource&)>&) const override {}

private:
    std::string text_;
};

// Serves readers that run with no scene being loaded. Each kind of reference throws a FieldError,
// so such a reader stops instead of going on with a target left unset.
class RefusingContext final : public LoadContext {
public:
    void resolveObject(const FieldSource&, Ref<Object>&) override { refuse(); }
    void resolveComponent(const FieldSource&, const ClassInfo&, std::function<void(Component*)>) override {
        refuse();
    }
    void resolveTemplate(const FieldSource&, Template&) override { refuse(); }
    void resolveEventPassing(const FieldSource&, SceneEvent&, std::optional<ArgType>) override { refuse(); }

private:
    [[noreturn]] static void refuse() { throw FieldError("no reference can be read here"); }
};

// Compares ASCII ranges, so the locale has no say. Underscore and hyphen count, which keeps a name
// like "top-left" in one piece.
bool wordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Tries the alternatives in turn; a value that holds none of those listed, such as an empty one,
// comes out as null.
void writeValue(const Value& v, std::string& out) {
    if (auto* i = std::get_if<int>(&v)) FieldWriter<int>::write(*i, out);
    else if (auto* f = std::get_if<float>(&v)) detail::writeFloat(*f, out);
    else if (auto* b = std::get_if<bool>(&v)) FieldWriter<bool>::write(*b, out);
    else if (auto* s = std::get_if<std::string>(&v)) detail::writeText(*s, out);
    else if (auto* o = std::get_if<Ref<Object>>(&v)) detail::writeHandle(o->id(), out);
    else out += "null";
}

// The shortest of the printf forms with `least` to `most` significant digits
// that reads back as the same value.
template <class T>
void writeShortest(T value, int least, int most, std::string& out) {
    // Taken out first because NaN is unequal to itself: the read-back test below could not succeed
    // for it.
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    if (value == 0) value = 0;  // -0 reads as 0 and writes as it
    char buf[40];
    // Whole numbers as scene files write them, not as 1e+06.
    if (std::fabs(value) < 1e15 && std::trunc(value) == value) {
        // Below 1e15 a whole number has at most 15 digits, which a double holds exactly, so
        // nothing is rounded here. Larger ones go through the loop below.
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(value));
        out += buf;
        return;
    }
    // As a float, 0.1 stops at once with "0.1", while a third fails to read back from 6 and 7
    // digits and stops at 8 with "0.33333334". If no shorter form matches, the one with `most`
    // digits stays in buf.
    for (int digits = least; digits <= most; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (static_cast<T>(std::strtod(buf, nullptr)) == value) break;
    }
    out += buf;
}

}  // namespace

namespace detail {

LoadContext& noReferences() {
    static RefusingContext context;
    return context;
}

// Nine significant digits are enough to tell any two floats apart, so a finite value reads back
// unchanged.
void writeFloat(float value, std::string& out) { writeShortest(value, 6, 9, out); }

void writeText(std::string_view text, std::string& out) {
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // The cast matters where char is signed: bytes from 0x80 up would be negative
                // there and be escaped as control characters. With it they pass through as they
                // are, which keeps UTF-8 text whole.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void writeFloats(const float* values, std::size_t count, std::string& out) {
    out += '[';
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ", ";
        writeFloat(values[i], out);
    }
    out += ']';
}

// Goes through the handle and not a pointer, so a target that has since been destroyed gives null.
// A component is written as its object's path, without its class.
void writeHandle(HandleId id, std::string& out) {
    const Handled* h = resolveHandle(id);
    if (auto* o = dynamic_cast<const Object*>(h)) writeText(o->path(), out);
    else if (auto* c = dynamic_cast<const Component*>(h)) writeText(c->object().path(), out);
    else out += "null";
}

// `owner` is untyped and goes straight to each field's printer, so it must point to the type that
// `fields` describes.
void writeMembers(const void* owner, const std::vector<FieldInfo>& fields, std::string& out) {
    out += '{';
    bool first = true;
    for (const FieldInfo& f : fields) {
        if (!first) out += ", ";
        first = false;
        writeText(f.name, out);
        out += ": ";
        if (f.print) f.print(owner, out);
        else out += "(not shown)";
    }
    out += '}';
}

// Builds the table from the reader itself: provoke its error message, cut that into words, and
// offer each word back. From a message like "expected left or right", the reader would refuse
// "expected" and "or", and the other two would be kept with their values.
EnumNames::EnumNames(Read read) {
    // A text no enum names, so that the reader answers with the names it takes.
    std::string message;
    try {
        std::int64_t ignored = 0;
        read(TextSource("\x01"), ignored);
        // The reader took the text, so there is no message to learn from; the table stays empty
        // and write() falls back to numbers.
        return;
    } catch (const std::exception& e) {
        message = e.what();
    }
    std::size_t i = 0;
    while (i < message.size()) {
        while (i < message.size() && !wordChar(message[i])) ++i;
        std::size_t start = i;
        while (i < message.size() && wordChar(message[i])) ++i;
        // Happens only at the end of the message, when nothing but separators was left.
        if (i == start) continue;
        std::string word = message.substr(start, i - start);
        try {
            std::int64_t value = 0;
            read(TextSource(word), value);
            bool known = false;
            // The first name found for a value wins; a later alias is dropped, so write() has one
            // answer per value.
            for (const auto& [v, name] : names_) known = known || v == value;
            if (!known) names_.emplace_back(value, std::move(word));
        } catch (const std::exception&) {
            // Not a name, just a word of the message.
        }
    }
}

// A value without a known name is written as a bare number, unquoted.
void EnumNames::write(std::int64_t value, std::string& out) const {
    for (const auto& [v, name] : names_)
        if (v == value) {
            writeText(name, out);
            return;
        }
    out += std::to_string(value);
}

}  // namespace detail

void FieldWriter<Color>::write(const Color& v, std::string& out) {
    // As hex when that reads back exactly: what the reader makes of "#rrggbb".
    const float channels[4] = {v.r, v.g, v.b, v.a};
    bool exact = true;
    unsigned steps[4] = {};
    for (int i = 0; i < 4 && exact; ++i) {
        const float c = channels[i];
        // NaN fails this comparison too, so it ends up in the list of floats.
        exact = c >= 0 && c <= 1;
        if (!exact) break;
        steps[i] = static_cast<unsigned>(std::lround(c * 255.0f));
        // 0.2 becomes step 51, and 51/255 gives the same float back, so hex is exact. 0.5 rounds
        // to step 128, which reads back as about 0.502, so the whole colour is written as floats.
        exact = steps[i] / 255.0f == c;
    }
    if (!exact) {
        detail::writeFloats(channels, 4, out);
        return;
    }
    char buf[16];
    // Full alpha is left out, giving six digits; otherwise alpha follows as a fourth pair.
    if (steps[3] == 255) std::snprintf(buf, sizeof buf, "\"#%02x%02x%02x\"", steps[0], steps[1], steps[2]);
    else std::snprintf(buf, sizeof buf, "\"#%02x%02x%02x%02x\"", steps[0], steps[1], steps[2], steps[3]);
    out += buf;
}

void FieldWriter<Quat>::write(const Quat& v, std::string& out) {
    // Degrees to a thousandth: the turn back from a quaternion is only that exact.
    Vec3 e = v.eulerDegrees();
    // Turns a result such as 89.99999 into 90.
    for (float* c : {&e.x, &e.y, &e.z}) *c = static_cast<float>(std::round(static_cast<double>(*c) * 1000.0) / 1000.0);
    // Reads the three angles as an array, which relies on x, y and z lying next to each other in
    // Vec3.
    detail::writeFloats(&e.x, 3, out);
}

void FieldWriter<Template>::write(const Template& v, std::string& out) {
    if (v.empty()) out += "null";
    else detail::writeText(v.name(), out);
}

// Writes one entry per binding, in the form [{"on": "Main/Door", "call": "Door.open"}]. A target
// that is gone shows as null, a missing type or operation as "?".
void FieldWriter<SceneEvent>::write(const SceneEvent& v, std::string& out) {
    out += '[';
    bool first = true;
    for (const SceneEvent::Binding& b : v.bindings()) {
        if (!first) out += ", ";
        first = false;
        out += "{\"on\": ";
        detail::writeHandle(b.target.id(), out);
        out += ", \"call\": ";
        detail::writeText((b.type ? b.type->name() : std::string("?")) + "." + (b.op ? b.op->name : std::string("?")),
                          out);
        // Leaves "arg" out when the binding has none, which differs from an argument that is
        // written as null.
        if (!std::holds_alternative<std::monostate>(b.arg)) {
            out += ", \"arg\": ";
            writeValue(b.arg, out);
        }
        out += '}';
    }
    out += ']';
}

void FieldWriter<Fraction>::write(const Fraction& v, std::string& out) { detail::writeFloat(v.get(), out); }

void FieldWriter<SoundClip>::write(const SoundClip& v, std::string& out) {
    if (v.empty()) {
        out += "null";
        return;
    }
    out += "{\"name\": ";
    detail::writeText(v.name, out);
    out += ", \"duration\": ";
    detail::writeFloat(v.duration, out);
    out += '}';
}

void FieldWriter<FloatEvent>::write(const FloatEvent& v, std::string& out) {
    FieldWriter<SceneEvent>::write(v.bindings, out);
}

}  // namespace engine
