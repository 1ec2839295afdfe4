#include "platform/random.h"

#include <cmath>

namespace pf {

std::mt19937_64& Random::Engine() {
    static std::mt19937_64 engine{1};
    return engine;
}

void Random::InitState(uint64_t seed) {
    Engine().seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Computed in 64 bits so the full int range cannot overflow.
    const uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(minInclusive));
    return int(int64_t(minInclusive) + int64_t(Engine()() % span));
}

float Random::Value() {
    // 24 random bits over 2^24 - 1 reaches both 0 and 1 exactly.
    return float(Engine()() >> 40) / float((1u << 24) - 1);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

Vec3 Random::InsideUnitSphere() {
    // Rejection sampling: uniform in volume, about two draws on average.
    for (;;) {
        Vec3 p{Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f)};
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

}  // namespace pf
