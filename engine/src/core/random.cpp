/*
 * Draws a repeatable random sequence from a seed and maps its 64-bit outputs onto integer and
 * float ranges, each draw advancing the shared state.
 */
#include "engine/random.h"

namespace engine {
namespace {

std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

void Random::reseed(std::uint64_t seed) {
    // splitmix advances seed through its reference, so the two state words differ.
    state_[0] = splitmix(seed);
    state_[1] = splitmix(seed);
}

// xoroshiro128+: small, fast and identical on every platform.
std::uint64_t Random::next() {
    std::uint64_t s0 = state_[0], s1 = state_[1];
    std::uint64_t result = s0 + s1;
    s1 ^= s0;
    state_[0] = ((s0 << 24) | (s0 >> 40)) ^ s1 ^ (s1 << 16);
    state_[1] = (s1 << 37) | (s1 >> 27);
    return result;
}

int Random::range(int min, int max) {
    // max is exclusive: range(3, 6) has span 3 and yields 3 to 5. An empty span returns min
    // without a draw.
    if (max <= min) return min;
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(next() % span));
}

// Dividing the top 53 bits by 2^53 - 1 makes both 0 and 1 reachable.
float Random::value() { return static_cast<float>(static_cast<double>(next() >> 11) / static_cast<double>((1ull << 53) - 1)); }

float Random::range(float min, float max) { return min + (max - min) * value(); }

}  // namespace engine
