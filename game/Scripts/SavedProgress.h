// Everything the game keeps between runs lives in the device's preference store
// under the keys below. Each key has one type; reading it through these typed
// names can never ask the store for the wrong type (which the store answers with
// the fallback, as if the key were missing). A key never written reads as 0.
#pragma once

#include <string>

namespace saved {

struct IntKey {
    const char* name;
};
struct FloatKey {
    const char* name;
};

// The coin balance. Never negative in play: every deduction is checked by its caller.
inline constexpr IntKey TotalCoins{"TotalCoins"};
// Level indices 0 to value - 1 are playable; the main menu makes it 1 on a fresh install.
inline constexpr IntKey TotalLevelUnlocked{"TotalLevelUnlocked"};
// 0-based level the next gameplay session plays.
inline constexpr IntKey SelectedLevel{"SelectedLevel"};
// Character index: 0 to 4 male, 5 to 9 female.
inline constexpr IntKey SelectedGun{"SelectedGun"};
// Flag: when it reads anything but 0, the managers' interstitials behind the wait panel show nothing.
inline constexpr IntKey RemoveAds{"RemoveAds"};
// Level-to-race rotation, 0 to 2; 2 at gameplay start means a race.
inline constexpr IntKey MiniGame{"MiniGame"};
// Which race a race session plays: 0 runner, 1 track, 2 climb.
inline constexpr IntKey gameID{"gameID"};
// Running total of every daily reward claimed; see AddToRewardTotal.
inline constexpr IntKey MY_REWARD_KEY{"MY_REWARD_KEY"};
// Flag: the player accepted the privacy notice. Nothing reads it back.
inline constexpr IntKey Privacy{"Privacy"};
// The quality level the optimizers picked from the memory size, 0 to 3. Nothing reads it back.
inline constexpr IntKey Quality{"Quality"};
// Flag: the player has been shown how to play (the first objective panel
// carries the controls); set when that panel is confirmed.
inline constexpr IntKey HowToPlaySeen{"HowToPlaySeen"};
// Character unlock meter: 0.0, 0.5 or 1.0. The one float of the game.
inline constexpr FloatKey gunsFiller{"gunsFiller"};

// Ownership flag of one character: "CurrentGun" and the index in plain decimal
// ("CurrentGun0", "CurrentGun5"); 1 means owned.
std::string CurrentGun(int index);
// The best stars won on one level: "LevelStars" and the level index in plain
// decimal ("LevelStars0" for the first level); 0 never won, else 1 to 3. Only
// ever raised.
std::string LevelStars(int level);

int read(IntKey key);
void write(IntKey key, int value);
// Reading and writing an ownership flag by its composed name.
int read(const std::string& intKey);
void write(const std::string& intKey, int value);
float read(FloatKey key);
void write(FloatKey key, float value);

// a + b, held at the ends of the int range instead of wrapping round: a running
// total that wrapped would turn a large balance negative.
int addSaturated(long long a, long long b);

// Flags are only ever set, and set means 1.
inline void setFlag(IntKey key) { write(key, 1); }

// Adds a claimed daily reward to "MY_REWARD_KEY" and saves the store at once:
// the one write the game does not leave to the store's own flushing, so a
// claim is on disk before anything else can happen.
void AddToRewardTotal(int amount);

}  // namespace saved
