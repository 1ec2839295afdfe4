/*
 * Spins an object with Rotator for one second of frames and compares its local rotation with the
 * expected one. The first test covers the direction flags, the second the effect of the time
 * scale.
 */
#include "content/rotator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine.h"
#include "platform/time.h"

namespace {

struct RotatorCase {
    const char* name;
    bool fx, fy, fz, rx, ry, rz;
    pf::Vec3 turn;  // expected local Euler turn after one second at 90 degrees per second
};

TEST(Rotator, TurnsAboutItsOwnAxesAndOppositeFlagsCancel) {
    const RotatorCase cases[] = {
        {"none", false, false, false, false, false, false, {0, 0, 0}},
        {"forward y", false, true, false, false, false, false, {0, 90, 0}},
        {"reverse x", false, false, false, true, false, false, {-90, 0, 0}},
        {"forward z", false, false, true, false, false, false, {0, 0, 90}},
        {"both y", false, true, false, false, true, false, {0, 0, 0}},
        {"both z", false, false, true, false, false, true, {0, 0, 0}},
    };
    // Each case gets an engine of its own, so no turn carries over to the next.
    for (const RotatorCase& c : cases) {
        pf::Engine engine;
        pf::GameObject& go = engine.scene.CreateObject("spinner");
        // Tilted, so a turn about the object's own axis differs from one about the world's.
        go.transform().SetLocalEulerAngles({30, 0, 0});
        Rotator& r = go.AddComponent<Rotator>();
        r.speed = 90;
        r.ForwardX = c.fx, r.ForwardY = c.fy, r.ForwardZ = c.fz;
        r.ReverseX = c.rx, r.ReverseY = c.ry, r.ReverseZ = c.rz;
        // Eight frames of 0.125 s make exactly one second, since 0.125 has no rounding error in
        // binary. At speed 90 that is a turn of 90 degrees.
        for (int i = 0; i < 8; ++i) engine.Step(0.125f);
        // The turn stands on the right of the tilt, which applies it about the object's own tilted
        // axes; the other order would turn it about the parent's.
        const pf::Quat expected = pf::QuatFromEuler({30, 0, 0}) * pf::QuatFromEuler(c.turn);
        EXPECT_NEAR(std::abs(glm::dot(go.transform().localRotation(), expected)), 1.f, 1e-5f) << c.name;
    }
}

TEST(Rotator, FollowsScaledTime) {
    pf::Engine engine;
    pf::GameObject& go = engine.scene.CreateObject("spinner");
    Rotator& r = go.AddComponent<Rotator>();
    r.speed = 90;
    r.ForwardY = true;
    // At half speed the same eight frames give 0.5 s of game time, so 45 degrees instead of 90.
    pf::Time::SetTimeScale(0.5f);
    for (int i = 0; i < 8; ++i) engine.Step(0.125f);
    EXPECT_NEAR(std::abs(glm::dot(go.transform().localRotation(), pf::QuatFromEuler({0, 45, 0}))), 1.f,
                1e-5f);
}

}  // namespace
