/*
 * Passes typed keys on to the runtime's preference store, where the key's type picks the int or
 * float call and a composed string name is read as an int. Sums of coins go through addSaturated.
 */
#include "Scripts/SavedProgress.h"

#include <climits>

#include "engine/pref_store.h"
#include "engine/runtime.h"

namespace saved {

namespace {
engine::PrefStore& store() { return engine::Runtime::current().prefs(); }
}  // namespace

std::string CurrentGun(int index) { return "CurrentGun" + std::to_string(index); }
std::string LevelStars(int level) { return "LevelStars" + std::to_string(level); }

int read(IntKey key) { return store().getInt(key.name); }
void write(IntKey key, int value) { store().setInt(key.name, value); }
int read(const std::string& intKey) { return store().getInt(intKey); }
void write(const std::string& intKey, int value) { store().setInt(intKey, value); }
float read(FloatKey key) { return store().getFloat(key.name); }
void write(FloatKey key, float value) { store().setFloat(key.name, value); }

// Parameters are long long so that two ints add without overflow: INT_MAX plus 1 is formed in
// full, then returned as INT_MAX.
int addSaturated(long long a, long long b) {
    long long sum = a + b;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

// The save must follow the write, or the new total would not be in it.
void AddToRewardTotal(int amount) {
    engine::PrefStore& prefs = store();
    int total = prefs.getInt(MY_REWARD_KEY.name, 0);
    prefs.setInt(MY_REWARD_KEY.name, addSaturated(total, amount));
    prefs.save();
}

}  // namespace saved
