#pragma once
// One seedable generator for all of the game's randomness, so a seed replays a run exactly.
#include <cstdint>
#include <random>

#include "platform/math.h"

namespace pf {

class Random {
public:
    // Reseeds the process-wide generator. Same seed, same sequence.
    static void InitState(uint64_t seed);
    // Integer in [minInclusive, maxExclusive); answers minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive] (either order).
    static float Range(float minInclusive, float maxInclusive);
    // Float in [0, 1].
    static float Value();
    // Uniformly distributed point inside the unit sphere.
    static Vec3 InsideUnitSphere();

private:
    static std::mt19937_64& Engine();
};

}  // namespace pf
