/*
 * Keeps the classes known by name, looks up their fields, ops and routines, and reads field values
 * out of a FieldSource. defineClass() enters a class into two indexes: an ordered map that owns it
 * and a hash map for quick lookup. Its describe function is run once by describeOnce(), and
 * lookups then walk from the class towards its bases. The readers in detail throw FieldError on a
 * mismatch, and readMembers() adds the path to the failing field as the error passes up through
 * nested groups.
 */
#include "engine/class_info.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>
#include <unordered_map>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace engine {
namespace {

// A static inside a function is built on its first use, so a class can be registered while other
// static objects are still being made.
std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>>& registry() {
    static std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> classes;
    return classes;
}

// The same by hash: a level's load looks a class up for each of its
// thousands of components.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// The keys are views of the strings in registry(), whose map nodes do not move. Removing an entry
// there would leave a dangling key here.
std::unordered_map<std::string_view, const ClassInfo*, NameHash, std::equal_to<>>& byName() {
    static std::unordered_map<std::string_view, const ClassInfo*, NameHash, std::equal_to<>> classes;
    return classes;
}

}  // namespace

const char* argTypeName(ArgType type) {
    switch (type) {
        case ArgType::None: return "no argument";
        case ArgType::Int: return "int";
        case ArgType::Float: return "float";
        case ArgType::Bool: return "bool";
        case ArgType::String: return "string";
        case ArgType::Object: return "object";
    }
    return "?";
}

// The wording completes the sentence built in wrongKind(), as in "expected a number, found a
// text".
const char* fieldKindName(FieldSource::Kind kind) {
    switch (kind) {
        case FieldSource::Kind::Null: return "null";
        case FieldSource::Kind::Bool: return "a true/false value";
        case FieldSource::Kind::Number: return "a number";
        case FieldSource::Kind::String: return "a text";
        case FieldSource::Kind::Array: return "a list";
        case FieldSource::Kind::Object: return "a group of fields";
    }
    return "?";
}

void ClassInfo::describeOnce() const {
    // If the describe function throws, the flag stays unset and the next call tries again. It must
    // not call describeOnce() on the same class, since a nested call on one flag would wait for
    // itself.
    std::call_once(describedOnce_, [this] {
        if (describe_) describe_(const_cast<ClassInfo&>(*this));
        described_.store(true, std::memory_order_release);
    });
}

std::unique_ptr<Component> ClassInfo::create() const { return described().make_(); }

const FieldInfo* ClassInfo::field(std::string_view name) const {
    // The class itself is searched before its bases, so a field declared again in a derived class
    // hides the inherited one.
    for (const ClassInfo* c = this; c; c = c->base_)
        for (const auto& f : c->described().fields_)
            if (f.name == name) return &f;
    return nullptr;
}

// Lists base fields first. A field declared again takes over the inherited one's place: a base
// with a, b and a derived class with b, c give a, the derived b, c.
std::vector<const FieldInfo*> ClassInfo::fields() const {
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = this; c; c = c->base_) chain.push_back(c);
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& f : (*it)->described().fields_) {
            auto same = std::find_if(out.begin(), out.end(), [&](const FieldInfo* o) { return o->name == f.name; });
            if (same != out.end()) *same = &f;
            else out.push_back(&f);
        }
    return out;
}

// Follows the same order as field(): the nearest class that has the name wins, and nullptr means
// that no class in the chain has it.
const OpInfo* ClassInfo::op(std::string_view name) const {
    for (const ClassInfo* c = this; c; c = c->base_)
        for (const auto& o : c->described().ops_)
            if (o.name == name) return &o;
    return nullptr;
}

const RoutineInfo* ClassInfo::routine(std::string_view name) const {
    for (const ClassInfo* c = this; c; c = c->base_)
        for (const auto& r : c->described().routines_)
            if (r.name == name) return &r;
    return nullptr;
}

const ClassInfo* ClassInfo::find(std::string_view name) {
    auto& classes = byName();
    auto it = classes.find(name);
    return it == classes.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> ClassInfo::all() {
    std::vector<const ClassInfo*> out;
    // Goes through the ordered map, so the result is sorted by name and does not depend on hashing
    // or on the order of registration.
    for (auto& [name, info] : registry()) out.push_back(info.get());
    return out;
}

Routine RoutineInfo::make(Behaviour& owner) const { return make_(fn_, owner); }

// std::get throws if the value holds another type, so the argument's type has to be settled before
// this call.
Object* OpArg<Object*>::get(const Value& v) { return std::get<Ref<Object>>(v).get(); }

namespace detail {

const ClassInfo& defineClass(std::string name, const ClassInfo* base, ClassInfo::Describe describe) {
    auto& classes = registry();
    if (classes.count(name)) {
        // Two classes under one name would make scene files ambiguous.
        std::fprintf(stderr, "class %s is registered twice\n", name.c_str());
        std::abort();
    }
    auto info = std::make_unique<ClassInfo>(name, base, describe);
    // Taken before the pointer is moved into the map; the object itself stays where it is, so the
    // reference remains good.
    ClassInfo& ref = *info;
    auto placed = classes.emplace(name, std::move(info)).first;
    // The view must be of the map's own key, because the parameter name is gone once this function
    // returns.
    byName().emplace(placed->first, &ref);
    return ref;
}

// Never returns normally, and callers rely on that: they go on as if the kind were right.
void wrongKind(const FieldSource& value, const char* wanted) {
    throw FieldError(std::string("expected ") + wanted + ", found " + fieldKindName(value.kind()));
}

void expectKind(const FieldSource& value, FieldSource::Kind kind, const char* wanted) {
    if (value.kind() != kind) wrongKind(value, wanted);
}

float readNumber(const FieldSource& value) {
    expectKind(value, FieldSource::Kind::Number, "a number");
    return static_cast<float>(value.asNumber());
}

// Returns the position of the text in names, so their order fixes the meaning of the result: with
// "a", "b" the text "b" gives 1. Case counts.
int readChoice(const FieldSource& value, std::initializer_list<const char*> names) {
    std::string allowed;
    for (const char* n : names) allowed += (allowed.empty() ? "\"" : ", \"") + std::string(n) + "\"";
    if (value.kind() != FieldSource::Kind::String) wrongKind(value, ("one of " + allowed).c_str());
    std::string text = value.asString();
    int index = 0;
    for (const char* n : names) {
        if (text == n) return index;
        ++index;
    }
    throw FieldError("expected one of " + allowed + ", found \"" + text + "\"");
}

void readFloats(const FieldSource& value, float* out, std::size_t count, const char* wanted) {
    // Tries to fetch the numbers in one call, up to the four the buffer holds. If that is refused,
    // the slower path below reads them one by one and can tell which kind of element was wrong.
    if (double numbers[4]; count <= 4 && value.numbers(numbers, count)) {
        for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(numbers[i]);
        return;
    }
    if (value.kind() != FieldSource::Kind::Array || value.size() != count) wrongKind(value, wanted);
    for (std::size_t i = 0; i < count; ++i) {
        const FieldSource& element = value.at(i);
        if (element.kind() != FieldSource::Kind::Number) wrongKind(element, wanted);
        out[i] = static_cast<float>(element.asNumber());
    }
}

// Driven by the members present in the data: a field the data leaves out is not touched and keeps
// the owner's value. Members read before an error stay written.
void readMembers(void* owner, const FieldSource& value, LoadContext& ctx, const std::vector<FieldInfo>& fields,
                 const char* what) {
    expectKind(value, FieldSource::Kind::Object, what);
    value.forEachMember([&](std::string_view key, const FieldSource& member) {
        const FieldInfo* found = nullptr;
        for (const auto& f : fields)
            if (f.name == key) found = &f;
        if (!found) throw FieldError("unknown field", "." + std::string(key));
        try {
            found->read(owner, member, ctx);
        } catch (FieldError& e) {
            // Each level puts its own key in front, so an error at x inside pos ends up as
            // ".pos.x". Catching by reference lets the bare throw pass on the changed error.
            e.where = "." + std::string(key) + e.where;
            throw;
        }
    });
}

}  // namespace detail

void FieldCodec<Color>::read(const FieldSource& v, Color& out, LoadContext&) {
    // [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
    if (v.kind() == FieldSource::Kind::String) {
        std::string s = v.asString();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // Hex digits only: no sign, space or "0x" that a library reader would let by.
            std::uint32_t bits = 0;
            bool digits = true;
            for (std::size_t i = 1; i < s.size() && digits; ++i) {
                const char c = s[i];
                const int d = c >= '0' && c <= '9' ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
                digits = d >= 0;
                // The first digit ends up highest. A bad digit adds 0 because shifting in -1 would
                // set every bit; the loop then ends and the bits go unused.
                bits = (bits << 4) | static_cast<std::uint32_t>(d < 0 ? 0 : d);
            }
            if (digits) {
                // Six digits get an opaque alpha, so both forms unpack alike: "#ff8000" becomes
                // ff8000ff, giving red 1, green about 0.5, blue 0 and alpha 1.
                if (s.size() == 7) bits = (bits << 8) | 0xff;
                out = {((bits >> 24) & 0xff) / 255.0f, ((bits >> 16) & 0xff) / 255.0f, ((bits >> 8) & 0xff) / 255.0f,
                       (bits & 0xff) / 255.0f};
                return;
            }
        }
        // Throws, so a malformed text does not fall through to the list forms.
        detail::wrongKind(v, "a colour: [r, g, b, a] or \"#rrggbb\"");
    }
    if (v.kind() == FieldSource::Kind::Array && v.size() == 3) {
        // Writes through the address of r, which needs r, g, b and a to lie one after another as
        // floats.
        detail::readFloats(v, &out.r, 3, "a colour: [r, g, b, a] or \"#rrggbb\"");
        out.a = 1;
        return;
    }
    // Whatever is left must be a list of four numbers; other kinds and lengths are turned down in
    // readFloats().
    detail::readFloats(v, &out.r, 4, "a colour: [r, g, b, a] or \"#rrggbb\"");
}

}  // namespace engine
