// The level check behind `peekaboo --validate-levels`: every hide-and-seek
// level of the gameplay scene is loaded on a headless game and checked. Every
// hiding place can be reached by the parent from the level's start, every
// baby's route can be walked point to point and ends in front of the place it
// hides in, and a bot that knows where the babies are walks there with the
// on-screen stick, presses Search and must reach the level's complete panel.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace peekaboo {

struct LevelProblem {
    int level = 0;       // the level index, as the gameplay manager's Levels has it; -1 the start-up
    std::string path;    // the object the problem is found at
    std::string reason;
};

struct LevelReport {
    int levels = 0;   // levels checked
    int places = 0;   // hiding places looked at
    int babies = 0;   // babies whose routes were walked
    double played = 0;  // seconds of game time the check played
    std::vector<LevelProblem> problems;
    // A reason the check could not run at all (no gameplay scene, no manager).
    std::string failure;
};

// Plays every level of the scenes in `sceneDir` on a headless game, with a
// data folder of its own that is removed afterwards.
LevelReport validateLevels(const std::filesystem::path& sceneDir);

// "LEVEL N: OBJECT_PATH: reason" ("START: ..." for the start-up chain).
std::string describe(const LevelProblem& problem);

// The command: one line a problem, or a summary line; the exit status (0 all
// pass, 1 any problem or no check possible).
int runLevelValidation(const std::filesystem::path& sceneDir, std::FILE* out);

}  // namespace peekaboo
