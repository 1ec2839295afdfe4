/*
 * Checks the shortest-way angle difference and the smoothing functions, largely by bounds rather
 * than exact curves. The smoothing calls update the velocity through a reference, so a test keeps
 * one variable across frames and feeds each result back in as the next current value.
 */
#include "platform/mathf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(DeltaAngle, TakesTheShorterWayRound) {
    struct Case {
        float current, target, expected;
    };
    // Whole turns drop out: 0 to 540 leaves 180, and -720 to 45 is 765, less two turns 45. An
    // exact half turn comes out positive.
    const Case cases[] = {
        {0, 90, 90},   {90, 0, -90},  {350, 10, 20},  {10, 350, -20},
        {0, 180, 180}, {0, 540, 180}, {-720, 45, 45},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(pf::DeltaAngle(c.current, c.target), c.expected, 1e-4f)
            << c.current << " -> " << c.target;
}

TEST(SmoothDampAngle, CrossesZeroTheShortWay) {
    float velocity = 0;
    const float dt = 1.f / 60.f;
    // The plain difference is -340 but the short way is +20, so the result lies between 350 and
    // 370 and is not wrapped back to 0.
    const float out = pf::SmoothDampAngle(350, 10, velocity, dt, kInf, dt);
    // Upwards past 360, not down through 180.
    EXPECT_GT(out, 350.f);
    EXPECT_LE(out, 370.f);
    EXPECT_GT(velocity, 0.f);
}

TEST(SmoothDampAngle, WithTheFrameAsSmoothingTimeClosesMostOfTheGapEachFrame) {
    float velocity = 0;
    const float dt = 1.f / 60.f;
    float yaw = 0;
    yaw = pf::SmoothDampAngle(yaw, 100, velocity, dt, kInf, dt);
    // From rest the first frame covers over half of the turn; the carried velocity does the rest.
    EXPECT_GT(yaw, 50.f);
    EXPECT_LE(yaw, 100.f);
    for (int i = 0; i < 10; ++i) yaw = pf::SmoothDampAngle(yaw, 100, velocity, dt, kInf, dt);
    EXPECT_NEAR(yaw, 100.f, 0.5f);
}

TEST(SmoothDamp, NeverOvershootsTheTarget) {
    for (float dt : {0.001f, 0.016f, 0.1f, 1.f, 5.f}) {
        float velocity = 0;
        float x = 0;
        // At least five seconds of steps: ample for a 0.3 s smoothing time.
        const int steps = std::max(200, int(std::ceil(5.f / dt)));
        // A step of 5 s still gets 200 rounds; one of 0.001 s gets about 5000.
        for (int i = 0; i < steps; ++i) {
            x = pf::SmoothDamp(x, 10, velocity, 0.3f, kInf, dt);
            ASSERT_LE(x, 10.f) << "dt " << dt << " step " << i;
        }
        EXPECT_NEAR(x, 10.f, 1e-3f) << "dt " << dt;
    }
}

TEST(SmoothDamp, MaxSpeedCapsTheMove) {
    float velocity = 0;
    const float dt = 0.1f;
    float x = 0;
    for (int i = 0; i < 10; ++i) {
        const float before = x;
        x = pf::SmoothDamp(x, 1000, velocity, 0.5f, 5.f, dt);
        // 5 units per second over 0.1 s allows 0.5 a step; the rest is rounding slack.
        EXPECT_LE(x - before, 5.f * dt + 1e-4f);
    }
}

TEST(SmoothDamp, AZeroStepKeepsValueAndState) {
    float velocity = 3;
    EXPECT_EQ(pf::SmoothDamp(4, 10, velocity, 0.2f, kInf, 0), 4.f);
    EXPECT_EQ(velocity, 3.f);
    // Equal angles with zero time and zero step are where a careless division would give 0/0.
    EXPECT_EQ(pf::SmoothDampAngle(4, 4, velocity, 0, kInf, 0), 4.f);
    EXPECT_FALSE(std::isnan(velocity));
}

}  // namespace
