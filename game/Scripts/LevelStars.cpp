/*
 * Turns a play's wrong guesses into stars and keeps each level's best; both the total and the
 * comparison go through best(), so they work on clamped values.
 */
#include "Scripts/LevelStars.h"

#include <algorithm>

#include "Scripts/SavedProgress.h"

namespace stars {

int forWrongGuesses(int wrongGuesses) {
    if (wrongGuesses <= 0) return 3;
    return wrongGuesses == 1 ? 2 : 1;
}

int best(int level) { return std::clamp(saved::read(saved::LevelStars(level)), 0, kPerLevel); }

bool keepBest(int level, int won) {
    won = std::clamp(won, 0, kPerLevel);
    // An equal result also returns false and writes nothing.
    if (won <= best(level)) return false;
    saved::write(saved::LevelStars(level), won);
    return true;
}

int total(int levelCount) {
    int sum = 0;
    for (int level = 0; level < levelCount; ++level) sum += best(level);
    return sum;
}

}  // namespace stars
