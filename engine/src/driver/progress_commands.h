// The driver's commands for carrying progress and for the game in the
// background (rows at the end of commands.cpp's table):
//   export-progress        prints "# export-progress CODE", the store as a code
//   import-progress CODE   replaces the store with the code's; a booted game
//                          reloads its scene to read it. A code that does not
//                          read is refused ("# import-progress refused: why")
//                          and the store stays as it was; the run goes on.
//   hidden on|off          the page or window hidden and shown again: the store
//                          saved and the sound held, and no frame runs until
//                          shown (a `wait` meanwhile passes no game time)
#pragma once

#include "driver/commands.h"

namespace engine::driver {

void parseImportProgress(const ScriptLine& line, Command& into);
void runExportProgress(Session& session, const Command& command);
void runImportProgress(Session& session, const Command& command);
void parseHidden(const ScriptLine& line, Command& into);
void runHidden(Session& session, const Command& command);

}  // namespace engine::driver
