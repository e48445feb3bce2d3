// `play-randomly SECONDS [avoid NAME...]`: a random player seeded by the run's
// seed. Every few frames it does one thing a player could do on what the
// screen shows (a press a finger would reach, keys held, the stick moved) and
// ends full-screen ads as a player would; it reports the game's error lines
// and a minute without progress. Its table entry is in commands.cpp.
#pragma once

#include "driver/commands.h"

namespace engine::driver {

void runPlayRandomly(Session& session, const Command& command);

}  // namespace engine::driver
