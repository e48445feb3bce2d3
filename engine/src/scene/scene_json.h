// The JSON side of scene files: parsing a file's text into a tree, within the
// limits one file may ask of it and with numbers converted by our own handler
// (RapidJSON's conversion is not safe on every input), the check that no key is
// written twice, values quoted in error lines, and JsonSource, the FieldSource
// through which component fields read a parsed value.
//
// It is the one place that includes RapidJSON: every scene unit that walks a
// tree gets it through here, so the assert below and the sanitizer exemption of
// RapidJSON's code hold alike in all of them.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
// What RapidJSON includes of the standard library comes in first, outside the
// sanitizer exemption below: a standard declaration first seen inside it would
// take the attribute too (and clang rejects that for <streambuf>'s friends).
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

// A value used as the wrong kind would be a fault of the loader; it stops the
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

#include "engine/field_source.h"

namespace engine::scene {

using Json = rapidjson::Value;

// ---------------------------------------------------------------------------
// What one file may ask of the parser (what one load may ask of the loader is
// in scene_description.h). Each is far above what the game's own scenes need,
// and makes a broken or hostile file a clear error instead of a crash, a hang or
// the whole memory.

// Bytes in one scene, fragment or template file. The largest real one
// (GamePlay/races.scene) is under 200 KiB. It also keeps RapidJSON's number
// scanner, which counts digits in an int, far from overflowing it.
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;
// Levels of [ and { in one file. The deepest real file nests 14; the parse
// stops at the first level more, so no deeper tree is ever built and every walk
// over a parsed tree is bounded by this.
constexpr int kMaxNesting = 256;
// A value quoted in an error line is cut after this many bytes.
constexpr std::size_t kDumpBytes = 80;

// ---------------------------------------------------------------------------
// Reading parsed values. Every object and field of a load goes through these,
// so they stay inline.

inline std::string stringOf(const Json& v) { return std::string(v.GetString(), v.GetStringLength()); }
// The same without a copy, for as long as the tree lives.
inline std::string_view viewOf(const Json& v) { return {v.GetString(), v.GetStringLength()}; }
inline std::string_view keyOf(const Json::Member& m) { return {m.name.GetString(), m.name.GetStringLength()}; }

// The member of an object by name, or nullptr.
inline const Json* member(const Json& object, const char* key) {
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// A value as compact JSON, for error lines; a long one is cut short.
std::string dump(const Json& v);

// The first key written twice in one object, anywhere in the tree, in the order
// the file reads, or nullptr.
const Json* repeatedKey(const Json& root);

// Parses `text` into `doc`, in place in `buffer` (a copy of `text`, which the
// tree's texts then point into); throws SceneError naming `label` and where in
// the text.
void parseScene(rapidjson::Document& doc, std::string& buffer, std::string_view text, const std::string& label);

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

inline const Json* jsonOf(const FieldSource& source) { return &static_cast<const JsonSource&>(source).json(); }

}  // namespace engine::scene
