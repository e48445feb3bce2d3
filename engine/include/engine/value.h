// The argument an operation takes when a scene event, a button or the driver
// calls it by name.
#pragma once

#include <string>
#include <variant>

#include "engine/handle.h"

namespace engine {

class Object;

enum class ArgType { None, Int, Float, Bool, String, Object };

using Value = std::variant<std::monostate, int, float, bool, std::string, Ref<Object>>;

const char* argTypeName(ArgType type);

}  // namespace engine
