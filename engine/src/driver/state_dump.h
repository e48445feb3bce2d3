// The driver's dumps of the game's state: inspect (an object, a component or
// one field, in the scene files' notation), sounds (what plays) and count (the
// active objects a path pattern matches). Their entries sit in the command
// table (commands.cpp); the parsers and handlers are here.
#pragma once

#include <string>
#include <string_view>

#include "driver/commands.h"

namespace engine {
class Object;
class Runtime;
}  // namespace engine

namespace engine::driver {

// inspect PATH [COMPONENT[.FIELD]] (or PATH KEY for one of the object's own).
void parseObjectDump(const ScriptLine& line, Command& c);
void runObjectDump(Session& session, const Command& c);

void runSounds(Session& session, const Command& c);

// count PATTERN: a path whose segments are names or `*`, any one name (the
// first segment is the scene's). Every active object at a matching path counts,
// two children of one name both.
void parseCount(const ScriptLine& line, Command& c);
void runCount(Session& session, const Command& c);
// The count itself; throws DriverError for a scene that is not loaded.
std::size_t countMatching(Runtime& runtime, std::string_view pattern);

}  // namespace engine::driver
