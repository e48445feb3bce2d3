// What a scene file says about one field, seen through a small interface so that
// behaviour code never includes the file parser. The loader implements it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

class ClassInfo;
class Component;
class Object;
class SceneEvent;
template <class T>
class Ref;
class Template;
enum class ArgType;

class FieldSource {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    virtual ~FieldSource() = default;
    virtual Kind kind() const = 0;
    virtual bool asBool() const = 0;
    virtual double asNumber() const = 0;
    virtual bool isInteger() const = 0;
    virtual std::string asString() const = 0;
    virtual std::size_t size() const = 0;                                  // arrays
    virtual const FieldSource& at(std::size_t index) const = 0;           // arrays
    virtual void forEachMember(
        const std::function<void(std::string_view key, const FieldSource& value)>& visit) const = 0;
    // An array of exactly `count` numbers read in one go (positions, colours):
    // true with out filled, false for anything else, which is then read element
    // by element for its error.
    virtual bool numbers(double* out, std::size_t count) const {
        (void)out;
        (void)count;
        return false;
    }
};

const char* fieldKindName(FieldSource::Kind kind);

// A field whose value does not fit. The loader adds file, object path and field
// name; nested readers add their own step ("[2]", ".LoadingPanel") on the way out.
class FieldError : public std::runtime_error {
public:
    explicit FieldError(const std::string& message, std::string where = {})
        : std::runtime_error(message), where(std::move(where)) {}
    std::string where;
};

// References are resolved after every object of a load exists, so that a field
// may point at an object written later in the file, or in another file of the scene.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    virtual void resolveObject(const FieldSource& path, Ref<Object>& out) = 0;
    virtual void resolveComponent(const FieldSource& path, const ClassInfo& wanted,
                                  std::function<void(Component*)> assign) = 0;
    virtual void resolveTemplate(const FieldSource& name, Template& out) = 0;
    void resolveEvent(const FieldSource& bindings, SceneEvent& out) { resolveEventPassing(bindings, out, {}); }
    // An event that hands its own value to bindings of `passed` operations (a
    // slider's number): those may leave their argument out.
    virtual void resolveEventPassing(const FieldSource& bindings, SceneEvent& out, std::optional<ArgType> passed) = 0;
};

}  // namespace engine
