// Seedable random numbers, the same sequence on every platform for one seed
// (our own generator: the standard distributions differ between libraries).
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed);

    // Integer in [min, max): the upper bound is exclusive. max <= min gives min.
    int range(int min, int max);
    // Float in [min, max]: both bounds included.
    float range(float min, float max);
    // Float in [0, 1].
    float value();
    std::uint64_t next();

private:
    std::uint64_t state_[2] = {};
};

}  // namespace engine
