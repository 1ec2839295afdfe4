/*
 * Checks the random generator's contract, that a seed replays its sequence and that draws stay
 * inside their bounds, with each test seeding first because the generator is reached through
 * static calls and its state outlives a test.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace pf {
namespace {

TEST(Random, SameSeedSameSequence) {
    Random::InitState(42);
    std::vector<int> a;
    for (int i = 0; i < 20; ++i) a.push_back(Random::Range(0, 1000));
    Random::InitState(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Random::Range(0, 1000), a[size_t(i)]);
}

TEST(Random, IntRangeIsHalfOpenAndSurvivesExtremes) {
    Random::InitState(7);
    struct Case {
        int lo, hi;
    } cases[] = {{0, 2}, {-3, 3}, {5, 6}, {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}};
    for (const Case& c : cases) {
        bool sawLo = false;
        for (int i = 0; i < 2000; ++i) {
            const int v = Random::Range(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LT(v, c.hi);
            sawLo |= v == c.lo;
        }
        // The width is computed in 64 bits because INT_MAX - INT_MIN overflows int. Only narrow
        // ranges must show their lower end: {-3, 3} has 6 values, so 2000 draws practically cannot
        // miss -3.
        if (int64_t(c.hi) - c.lo <= 6) {
            EXPECT_TRUE(sawLo) << c.lo << ".." << c.hi;
        }
    }
    EXPECT_EQ(Random::Range(4, 4), 4) << "an empty range answers its lower end";
}

TEST(Random, FloatRangeIsClosedAndSphereIsInside) {
    Random::InitState(3);
    for (int i = 0; i < 5000; ++i) {
        const float f = Random::Range(-2.f, 2.f);
        ASSERT_GE(f, -2.f);
        ASSERT_LE(f, 2.f);
        const float u = Random::Value();
        ASSERT_GE(u, 0.f);
        ASSERT_LE(u, 1.f);
        const Vec3 p = Random::InsideUnitSphere();
        ASSERT_LE(glm::dot(p, p), 1.f);
    }
}

}  // namespace
}  // namespace pf
