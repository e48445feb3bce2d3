// Stars for a won hide-and-seek level: three for a play with no wrong guess,
// two with one, one with more. The guesses counted are those of the whole
// play of the level, across revives, so a bought revive buys no stars back.
// The best result per level is kept in the store (saved::LevelStars) and only
// ever raised; races give none. The level list, the complete panel and the
// menu's total all read them through here.
#pragma once

namespace stars {

inline constexpr int kPerLevel = 3;

// Stars for a won play with this many wrong guesses.
int forWrongGuesses(int wrongGuesses);

// The level's kept best, 0 (never won) to kPerLevel; a stored value out of
// that range (a store edited by hand) reads as the nearest end.
int best(int level);

// Keeps `won` as the level's best when it beats the kept one; a worse result
// never lowers it. Returns whether the best was raised.
bool keepBest(int level, int won);

// The sum of the kept bests of levels 0 to levelCount - 1.
int total(int levelCount);

}  // namespace stars
