// The registry of component classes: how scene files, buttons, scene events and
// the driver find a class, its scene-configured fields and its operations by name.
//
// A class declares itself with ENGINE_COMPONENT(Type) in its body and registers in
// its source unit with ENGINE_REGISTER(Type, Base) { ... }, whose body lists the
// fields, operations and named routines:
//
//     ENGINE_REGISTER(Spinner, engine::Behaviour) {
//         c.field("speed", &Spinner::speed);
//         c.op("Toggle", &Spinner::Toggle);
//         c.routine("SpinUp", &Spinner::SpinUp);
//     }
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/field_source.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/value.h"

namespace engine {

class Behaviour;
class Component;
class FloatEvent;
class Fraction;
class Object;
class Routine;
class SceneEvent;
class Template;
struct SoundClip;

namespace detail {
// A member pointer (of data or of a function) kept as bytes beside one plain
// function for its owner and type, which turns it back: a class of many
// fields and operations costs its registering unit no closure and no
// std::function for each (in the browser every such function is compiled at
// its first call, during the start).
struct MemberBytes {
    alignas(std::max_align_t) unsigned char bytes[16];
};
template <class P>
MemberBytes keepMember(P member) {
    static_assert(sizeof member <= sizeof(MemberBytes::bytes), "a member pointer this large is unexpected");
    MemberBytes kept{};
    std::memcpy(kept.bytes, &member, sizeof member);
    return kept;
}
template <class P>
P keptMember(const MemberBytes& kept) {
    P member;
    std::memcpy(&member, kept.bytes, sizeof member);
    return member;
}
}  // namespace detail

// Appends a field's value, as a scene file would write it, to `out`.
class FieldPrinter {
public:
    FieldPrinter() = default;
    // Write: a captureless callable type, write(const M&, std::string&).
    template <class Owner, class M, class Write>
    static FieldPrinter of(M Owner::*member, Write) {
        static_assert(std::is_empty_v<Write>, "the writer is a type, not a closure");
        FieldPrinter p;
        p.member_ = detail::keepMember(member);
        p.thunk_ = [](const void* owner, const detail::MemberBytes& m, std::string& out) {
            Write{}(static_cast<const Owner*>(owner)->*detail::keptMember<M Owner::*>(m), out);
        };
        return p;
    }
    explicit operator bool() const { return thunk_ != nullptr; }
    void operator()(const void* owner, std::string& out) const { thunk_(owner, member_, out); }

private:
    detail::MemberBytes member_{};
    void (*thunk_)(const void* owner, const detail::MemberBytes& member, std::string& out) = nullptr;
};

struct FieldInfo {
    // A field of a class, or (Copies false) of a group of fields, which the
    // loader does not copy between components.
    template <bool Copies = true, class Owner, class M>
    static FieldInfo of(const char* name, M Owner::*member);

    // Reads the field from a scene file into the field's storage.
    void read(void* owner, const FieldSource& value, LoadContext& ctx) const { read_(member_, owner, value, ctx); }
    // For the loader: the field's value copied out of a component, and a copy
    // put back into another, so that a scene built again copies a long list it
    // read before instead of reading it again. Set for every copyable field;
    // the loader keeps only values whose reading referred to nothing else.
    bool canKeep() const { return keep_ != nullptr; }
    std::shared_ptr<const void> keep(const void* owner) const { return keep_(member_, owner); }
    void restore(void* owner, const void* kept) const { restore_(member_, owner, kept); }

    std::string name;
    // For the driver's inspect: the value written back in the scene files'
    // notation. Empty for a type that has no FieldWriter; such a field
    // inspects as "(not shown)".
    FieldPrinter print;

private:
    detail::MemberBytes member_{};
    void (*read_)(const detail::MemberBytes&, void* owner, const FieldSource& value, LoadContext& ctx) = nullptr;
    std::shared_ptr<const void> (*keep_)(const detail::MemberBytes&, const void* owner) = nullptr;
    void (*restore_)(const detail::MemberBytes&, void* owner, const void* kept) = nullptr;
};

struct OpInfo {
    std::string name;
    ArgType arg = ArgType::None;
    // Target is the component (or, for the built-in object operations, the object).
    void invoke(Handled& target, const Value& argument) const { invoke_(fn_, target, argument); }

    // The member function and its caller, set by ClassBuilder.
    detail::MemberBytes fn_{};
    void (*invoke_)(const detail::MemberBytes&, Handled& target, const Value& arg) = nullptr;
};

struct RoutineInfo {
    std::string name;
    Routine make(Behaviour& owner) const;

    // The member function and its caller, set by ClassBuilder.
    detail::MemberBytes fn_{};
    Routine (*make_)(const detail::MemberBytes&, Behaviour& owner) = nullptr;
};

class ClassInfo {
public:
    // Fills in a class's fields, operations and routines: the class's own
    // describe(), through its ClassBuilder.
    using Describe = void (*)(ClassInfo&);

    ClassInfo(std::string name, const ClassInfo* base, Describe describe = nullptr)
        : name_(std::move(name)), base_(base), describe_(describe) {}

    const std::string& name() const { return name_; }
    const ClassInfo* base() const { return base_; }
    // Inline: scene events and the driver ask it of every component of a scene.
    bool isA(const ClassInfo& other) const {
        for (const ClassInfo* c = this; c; c = c->base_)
            if (c == &other) return true;
        return false;
    }
    bool canCreate() const { return described().make_ != nullptr; }
    std::unique_ptr<Component> create() const;
    bool hasFrameCallback() const { return described().hasFrame_; }

    // Lookups walk up to the base classes.
    const FieldInfo* field(std::string_view name) const;
    // Every field, the base classes' first, each in the order it was
    // registered; a field that a derived class registers again under the same
    // name is listed once, where the base had it, as the derived one.
    std::vector<const FieldInfo*> fields() const;
    const OpInfo* op(std::string_view name) const;
    const RoutineInfo* routine(std::string_view name) const;

    // Every registered class, by name (nullptr for an unknown name).
    static const ClassInfo* find(std::string_view name);
    static std::vector<const ClassInfo*> all();

private:
    template <class T>
    friend class ClassBuilder;

    // A class is registered by name when the program starts and described at
    // its first use: the start then runs no class's describe() (in the
    // browser, every function is compiled at its first call, and the start is
    // one task the page waits for), and a run describes only the classes its
    // scenes hold. Inline: a level's load asks it for each field of its
    // thousands of components.
    const ClassInfo& described() const {
        if (!described_.load(std::memory_order_acquire)) describeOnce();
        return *this;
    }
    void describeOnce() const;

    std::string name_;
    const ClassInfo* base_;
    Describe describe_;
    mutable std::once_flag describedOnce_;
    mutable std::atomic<bool> described_{false};
    std::unique_ptr<Component> (*make_)() = nullptr;
    std::vector<FieldInfo> fields_;
    std::vector<OpInfo> ops_;
    std::vector<RoutineInfo> routines_;
    bool hasFrame_ = false;
};

// ---------------------------------------------------------------------------
// Field readers: one per field type that a scene file can set.

template <class T, class = void>
struct FieldCodec;  // no reader for this type: add one, or keep the field out of scene files

template <class S>
class FieldList;

namespace detail {
[[noreturn]] void wrongKind(const FieldSource& value, const char* wanted);
void expectKind(const FieldSource& value, FieldSource::Kind kind, const char* wanted);
float readNumber(const FieldSource& value);
// The index of a scene file's text among the allowed names (an enum written
// by word), or a FieldError that lists them.
int readChoice(const FieldSource& value, std::initializer_list<const char*> names);
void readFloats(const FieldSource& value, float* out, std::size_t count, const char* wanted);
void readMembers(void* owner, const FieldSource& value, LoadContext& ctx, const std::vector<FieldInfo>& fields,
                 const char* what);
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static void read(const FieldSource& v, bool& out, LoadContext&) {
        detail::expectKind(v, FieldSource::Kind::Bool, "true or false");
        out = v.asBool();
    }
};
template <>
struct FieldCodec<int> {
    static void read(const FieldSource& v, int& out, LoadContext&) {
        if (v.kind() != FieldSource::Kind::Number || !v.isInteger()) detail::wrongKind(v, "a whole number");
        out = static_cast<int>(v.asNumber());
    }
};
template <>
struct FieldCodec<float> {
    static void read(const FieldSource& v, float& out, LoadContext&) { out = detail::readNumber(v); }
};
template <>
struct FieldCodec<std::string> {
    static void read(const FieldSource& v, std::string& out, LoadContext&) {
        detail::expectKind(v, FieldSource::Kind::String, "a text");
        out = v.asString();
    }
};
template <>
struct FieldCodec<Vec2> {
    static void read(const FieldSource& v, Vec2& out, LoadContext&) { detail::readFloats(v, &out.x, 2, "[x, y]"); }
};
template <>
struct FieldCodec<Vec3> {
    static void read(const FieldSource& v, Vec3& out, LoadContext&) {
        detail::readFloats(v, &out.x, 3, "[x, y, z]");
    }
};
template <>
struct FieldCodec<Color> {
    static void read(const FieldSource& v, Color& out, LoadContext&);
};
// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<Quat> {
    static void read(const FieldSource& v, Quat& out, LoadContext&) {
        Vec3 e;
        detail::readFloats(v, &e.x, 3, "[x, y, z] in degrees");
        out = Quat::euler(e);
    }
};
template <>
struct FieldCodec<Ref<Object>> {
    static void read(const FieldSource& v, Ref<Object>& out, LoadContext& ctx) { ctx.resolveObject(v, out); }
};
template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static void read(const FieldSource& v, Ref<C>& out, LoadContext& ctx) {
        ctx.resolveComponent(v, C::staticClass(), [&out](Component* c) { out = Ref<C>(static_cast<C*>(c)); });
    }
};
template <>
struct FieldCodec<Template> {
    static void read(const FieldSource& v, Template& out, LoadContext& ctx) { ctx.resolveTemplate(v, out); }
};
template <>
struct FieldCodec<SceneEvent> {
    static void read(const FieldSource& v, SceneEvent& out, LoadContext& ctx) { ctx.resolveEvent(v, out); }
};
template <class T>
struct FieldCodec<std::vector<T>> {
    static void read(const FieldSource& v, std::vector<T>& out, LoadContext& ctx) {
        detail::expectKind(v, FieldSource::Kind::Array, "a list");
        // Sized once before reading: pending references point into the elements.
        out.clear();
        out.resize(v.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            try {
                FieldCodec<T>::read(v.at(i), out[i], ctx);
            } catch (FieldError& e) {
                e.where = "[" + std::to_string(i) + "]" + e.where;
                throw;
            }
        }
    }
};
// A plain data bundle declares `static void describe(engine::FieldList<S>&)`.
template <class S>
struct FieldCodec<S, std::void_t<decltype(S::describe(std::declval<FieldList<S>&>()))>> {
    static void read(const FieldSource& v, S& out, LoadContext& ctx);
};

// ---------------------------------------------------------------------------
// Field writers: a value back in the notation its reader takes, for the
// driver's inspect. Numbers as numbers, vectors as [x, y, z], colours as
// "#rrggbb" (or "#rrggbbaa") when every channel is a whole step of 1/255 and as
// [r, g, b, a] otherwise, rotations as Euler degrees, texts quoted, references
// as the path of their object (null when empty), lists in brackets, groups of
// fields in braces. An enum is written by the name its reader takes; see
// detail::EnumNames. Reading what a writer wrote gives the same value back.

template <class T, class = void>
struct FieldWriter;  // none for this type: inspect shows the field as "(not shown)"

template <class T, class = void>
struct HasFieldWriter : std::false_type {};
template <class T>
struct HasFieldWriter<T, std::void_t<decltype(FieldWriter<T>::write(std::declval<const T&>(),
                                                                    std::declval<std::string&>()))>>
    : std::true_type {};

namespace detail {
void writeFloat(float value, std::string& out);
void writeText(std::string_view text, std::string& out);
void writeFloats(const float* values, std::size_t count, std::string& out);
// An object (or a component, by its object) as its path; null when gone.
void writeHandle(HandleId id, std::string& out);
void writeMembers(const void* owner, const std::vector<FieldInfo>& fields, std::string& out);
// For readers asked outside a load (an enum's names): every reference is refused.
LoadContext& noReferences();

// The names an enum's reader takes, learnt from the reader itself: every enum
// reader names what it accepts in its error for a text it does not know, and
// each word of that error is read back, so only a name the reader maps to the
// value is ever written. A value no name reads as is written as its number.
class EnumNames {
public:
    using Read = void (*)(const FieldSource& text, std::int64_t& value);
    explicit EnumNames(Read read);
    void write(std::int64_t value, std::string& out) const;

private:
    std::vector<std::pair<std::int64_t, std::string>> names_;
};
}  // namespace detail

template <>
struct FieldWriter<bool> {
    static void write(bool v, std::string& out) { out += v ? "true" : "false"; }
};
template <>
struct FieldWriter<int> {
    static void write(int v, std::string& out) { out += std::to_string(v); }
};
template <>
struct FieldWriter<float> {
    static void write(float v, std::string& out) { detail::writeFloat(v, out); }
};
template <>
struct FieldWriter<std::string> {
    static void write(const std::string& v, std::string& out) { detail::writeText(v, out); }
};
template <>
struct FieldWriter<Vec2> {
    static void write(const Vec2& v, std::string& out) { detail::writeFloats(&v.x, 2, out); }
};
template <>
struct FieldWriter<Vec3> {
    static void write(const Vec3& v, std::string& out) { detail::writeFloats(&v.x, 3, out); }
};
template <>
struct FieldWriter<Color> {
    static void write(const Color& v, std::string& out);
};
template <>
struct FieldWriter<Quat> {
    static void write(const Quat& v, std::string& out);
};
template <>
struct FieldWriter<Ref<Object>> {
    static void write(const Ref<Object>& v, std::string& out) { detail::writeHandle(v.id(), out); }
};
template <class C>
struct FieldWriter<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static void write(const Ref<C>& v, std::string& out) { detail::writeHandle(v.id(), out); }
};
template <>
struct FieldWriter<Template> {
    static void write(const Template& v, std::string& out);
};
// As a scene file binds it: [{"on": PATH, "call": "Class.Operation", "arg": VALUE}].
template <>
struct FieldWriter<SceneEvent> {
    static void write(const SceneEvent& v, std::string& out);
};
// The engine's own value types that their headers define; written in field_print.cpp.
template <>
struct FieldWriter<Fraction> {
    static void write(const Fraction& v, std::string& out);
};
template <>
struct FieldWriter<SoundClip> {
    static void write(const SoundClip& v, std::string& out);
};
template <>
struct FieldWriter<FloatEvent> {
    static void write(const FloatEvent& v, std::string& out);
};
template <class T>
struct FieldWriter<std::vector<T>, std::enable_if_t<HasFieldWriter<T>::value>> {
    static void write(const std::vector<T>& v, std::string& out) {
        out += '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            FieldWriter<T>::write(v[i], out);
        }
        out += ']';
    }
};
// A value a scene file may leave out: null when it did.
template <class T>
struct FieldWriter<std::optional<T>, std::enable_if_t<HasFieldWriter<T>::value>> {
    static void write(const std::optional<T>& v, std::string& out) {
        if (v) FieldWriter<T>::write(*v, out);
        else out += "null";
    }
};
template <class E>
struct FieldWriter<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void write(const E& v, std::string& out) {
        static const detail::EnumNames names([](const FieldSource& text, std::int64_t& value) {
            E e{};
            FieldCodec<E>::read(text, e, detail::noReferences());
            value = static_cast<std::int64_t>(e);
        });
        names.write(static_cast<std::int64_t>(v), out);
    }
};
template <class S>
struct FieldWriter<S, std::void_t<decltype(S::describe(std::declval<FieldList<S>&>()))>> {
    static void write(const S& v, std::string& out);
};

namespace detail {
template <class Owner, class M>
FieldPrinter printerFor(M Owner::*member) {
    if constexpr (HasFieldWriter<M>::value)
        return FieldPrinter::of(member, [](const M& value, std::string& out) { FieldWriter<M>::write(value, out); });
    else return {};
}
}  // namespace detail

template <bool Copies, class Owner, class M>
FieldInfo FieldInfo::of(const char* name, M Owner::*member) {
    using Member = M Owner::*;
    FieldInfo f;
    f.name = name;
    f.member_ = detail::keepMember(member);
    f.read_ = [](const detail::MemberBytes& m, void* owner, const FieldSource& value, LoadContext& ctx) {
        FieldCodec<M>::read(value, static_cast<Owner*>(owner)->*detail::keptMember<Member>(m), ctx);
    };
    if constexpr (Copies && std::is_copy_constructible_v<M> && std::is_copy_assignable_v<M>) {
        f.keep_ = [](const detail::MemberBytes& m, const void* owner) -> std::shared_ptr<const void> {
            return std::make_shared<const M>(static_cast<const Owner*>(owner)->*detail::keptMember<Member>(m));
        };
        f.restore_ = [](const detail::MemberBytes& m, void* owner, const void* kept) {
            static_cast<Owner*>(owner)->*detail::keptMember<Member>(m) = *static_cast<const M*>(kept);
        };
    }
    f.print = detail::printerFor<Owner>(member);
    return f;
}

template <class S>
class FieldList {
public:
    template <class M>
    FieldList& field(const char* name, M S::*member) {
        fields_.push_back(FieldInfo::of<false>(name, member));
        return *this;
    }
    const std::vector<FieldInfo>& fields() const { return fields_; }

private:
    std::vector<FieldInfo> fields_;
};

template <class S>
void FieldCodec<S, std::void_t<decltype(S::describe(std::declval<FieldList<S>&>()))>>::read(const FieldSource& v,
                                                                                            S& out,
                                                                                            LoadContext& ctx) {
    static const FieldList<S> list = [] {
        FieldList<S> l;
        S::describe(l);
        return l;
    }();
    detail::readMembers(&out, v, ctx, list.fields(), "a group of fields");
}

template <class S>
void FieldWriter<S, std::void_t<decltype(S::describe(std::declval<FieldList<S>&>()))>>::write(const S& v,
                                                                                             std::string& out) {
    static const FieldList<S> list = [] {
        FieldList<S> l;
        S::describe(l);
        return l;
    }();
    detail::writeMembers(&v, list.fields(), out);
}

// ---------------------------------------------------------------------------
// Operations: the argument a scene event, button or driver line passes.

template <class A>
struct OpArg;
template <>
struct OpArg<int> {
    static constexpr ArgType type = ArgType::Int;
    static int get(const Value& v) { return std::get<int>(v); }
};
template <>
struct OpArg<float> {
    static constexpr ArgType type = ArgType::Float;
    static float get(const Value& v) { return std::get<float>(v); }
};
template <>
struct OpArg<bool> {
    static constexpr ArgType type = ArgType::Bool;
    static bool get(const Value& v) { return std::get<bool>(v); }
};
template <>
struct OpArg<std::string> {
    static constexpr ArgType type = ArgType::String;
    static const std::string& get(const Value& v) { return std::get<std::string>(v); }
};
template <>
struct OpArg<const std::string&> : OpArg<std::string> {};
template <>
struct OpArg<Object*> {
    static constexpr ArgType type = ArgType::Object;
    static Object* get(const Value& v);
};

namespace detail {
const ClassInfo& defineClass(std::string name, const ClassInfo* base, ClassInfo::Describe describe);
}  // namespace detail

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    template <class M>
    ClassBuilder& field(const char* name, M T::*member) {
        info_.fields_.push_back(FieldInfo::of(name, member));
        return *this;
    }

    // An operation's result, if it has one, is dropped: callers by name ignore it.
    template <class R>
    ClassBuilder& op(const char* name, R (T::*fn)()) {
        OpInfo op{name, ArgType::None, detail::keepMember(fn), [](const detail::MemberBytes& kept, Handled& target,
                                                                   const Value&) {
                      (static_cast<T&>(target).*detail::keptMember<R (T::*)()>(kept))();
                  }};
        info_.ops_.push_back(std::move(op));
        return *this;
    }

    template <class R, class A>
    ClassBuilder& op(const char* name, R (T::*fn)(A)) {
        OpInfo op{name, OpArg<A>::type, detail::keepMember(fn),
                  [](const detail::MemberBytes& kept, Handled& target, const Value& arg) {
                      (static_cast<T&>(target).*detail::keptMember<R (T::*)(A)>(kept))(OpArg<A>::get(arg));
                  }};
        info_.ops_.push_back(std::move(op));
        return *this;
    }

    ClassBuilder& routine(const char* name, Routine (T::*fn)()) {
        RoutineInfo r{name, detail::keepMember(fn), [](const detail::MemberBytes& kept, Behaviour& owner) {
                          return (static_cast<T&>(owner).*detail::keptMember<Routine (T::*)()>(kept))();
                      }};
        info_.routines_.push_back(std::move(r));
        return *this;
    }

    // Called once after describe(): what the registry learns from the type itself.
    void finish() {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info_.make_ = []() -> std::unique_ptr<Component> { return std::unique_ptr<Component>(new T()); };
        if constexpr (std::is_base_of_v<Behaviour, T>)
            info_.hasFrame_ = !std::is_same_v<decltype(&T::onFrame), void (Behaviour::*)()>;
    }

private:
    ClassInfo& info_;
};

namespace detail {

template <class T>
const ClassInfo& registerClass(const char* name, const ClassInfo* base) {
    return defineClass(name, base, [](ClassInfo& info) {
        ClassBuilder<T> builder(info);
        T::describe(builder);
        builder.finish();
    });
}

}  // namespace detail
}  // namespace engine

// In the class body: declares the class's registry entry.
#define ENGINE_COMPONENT(Type)                                   \
public:                                                          \
    static const ::engine::ClassInfo& staticClass();             \
    static void describe(::engine::ClassBuilder<Type>& c);       \
    friend class ::engine::ClassBuilder<Type>;                   \
                                                                 \
private:

// In the class's source unit, followed by the body of describe().
#define ENGINE_REGISTER(Type, Base)                                                         \
    const ::engine::ClassInfo& Type::staticClass() {                                        \
        static const ::engine::ClassInfo& info =                                            \
            ::engine::detail::registerClass<Type>(#Type, &Base::staticClass());             \
        return info;                                                                        \
    }                                                                                       \
    [[maybe_unused]] static const ::engine::ClassInfo& engineRegistered_##Type = Type::staticClass(); \
    void Type::describe([[maybe_unused]] ::engine::ClassBuilder<Type>& c)
