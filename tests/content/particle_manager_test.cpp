/*
 * Drives the particle manager through engine frames and judges it by what appears in the scene.
 * Requests go in through StartParticle, the engine is stepped, and live objects are then looked up
 * by effect name. An instance comes only some physics steps after its request, so the tests step
 * until it exists before they check its place or lifetime. The last two tests go round the manager
 * and instantiate the effect templates directly, to check the content itself.
 */
#include "content/particle_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/const.h"
#include "content_fixture.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "platform/time.h"

namespace {

using content_test::ContentTest;

bool Near(pf::Vec3 a, pf::Vec3 b) {
    return glm::length(a - b) < 1e-4f;
}
// A quaternion and its negative are the same rotation, hence the absolute value. The dot product
// is the cosine of half the angle between the two, so the margin of 1e-5 lets through a difference
// of about half a degree.
bool SameRotation(pf::Quat a, pf::Quat b) {
    return std::abs(glm::dot(a, b)) > 1 - 1e-5f;
}

struct ParticleManagerTest : ContentTest {
    ParticleManager& particles = *ParticleManager::Instance();

    // Live objects named `name` anywhere in the scene.
    std::vector<pf::GameObject*> Instances(const std::string& name) const {
        // Collects transforms to reach the objects they belong to, then filters by name. Objects
        // already queued for destruction are left out, so an effect counts as gone from the moment
        // its destruction is requested.
        std::vector<pf::Transform*> all;
        engine.scene.FindObjectsOfType(all, true);
        std::vector<pf::GameObject*> out;
        for (pf::Transform* t : all)
            if (t->gameObject().name() == name && !t->gameObject().IsDestroyQueued())
                out.push_back(&t->gameObject());
        return out;
    }
};

TEST_F(ParticleManagerTest, TwoHitsInOneFrameAreTwoInstancesEachGoneAfterItsLifetime) {
    const uint64_t start = PhysicsSteps();
    particles.StartParticle("Hit", {1, 0.35f, 2}, pf::Quat(1, 0, 0, 0), 0.5f);
    particles.StartParticle("Hit", {3, 0.35f, 4}, pf::Quat(1, 0, 0, 0), 0.5f);
    EXPECT_TRUE(Instances("Hit").empty());  // never inside the call
    ASSERT_TRUE(StepUntil([&] { return Instances("Hit").size() == 2; }));
    // One physics step before the load, and the load's two.
    EXPECT_EQ(PhysicsSteps(), start + 3);
    const auto hits = Instances("Hit");
    EXPECT_NE(hits[0], hits[1]);
    // Taken on the frame where both instances are first seen, so the time measured below starts at
    // placement and not at the request.
    const double placed = pf::Time::GameTime();

    ASSERT_TRUE(StepUntil([&] { return Instances("Hit").empty(); }));
    // Destroyed the lifetime after the physics step that follows placement: that step comes in one of the
    // next two frames, and the lifetime's end is seen at a frame.
    const double lived = pf::Time::GameTime() - placed;
    // With a lifetime of 0.5 s the bounds are about 0.517 s and 0.55 s: one frame at the least for
    // the physics step, three at the most. The 1e-6 absorbs rounding in the summed frame times.
    EXPECT_GE(lived, 0.5 + 1.0 / 60.0 - 1e-6);
    EXPECT_LE(lived, 0.5 + 3.0 / 60.0 + 1e-6);
}

TEST_F(ParticleManagerTest, ALifetimeOfZeroLeavesTheEffectForGood) {
    particles.StartParticle("Hit", {0, 0.35f, 0}, pf::Quat(1, 0, 0, 0), 0.f);
    ASSERT_TRUE(StepUntil([&] { return Instances("Hit").size() == 1; }));
    // 300 frames are five seconds, ten times the lifetime the other tests give this effect.
    for (int i = 0; i < 300; ++i) engine.Step();
    EXPECT_EQ(Instances("Hit").size(), 1u);
}

TEST_F(ParticleManagerTest, EachVariantPlacesTheInstanceAsItSays) {
    // The parent is both moved and turned, so a position wrongly taken as local to it, or a
    // rotation not inherited from it, gives a different world placement. With a position given,
    // the instance is expected at that world point even under the parent; with the parent only, at
    // the parent's own (5, 0, 0).
    pf::GameObject& parent = engine.scene.CreateObject("parent");
    parent.transform().SetPosition({5, 0, 0});
    parent.transform().SetEulerAngles({0, 90, 0});
    const pf::Vec3 pos{1, 0.35f, 2};
    const pf::Quat tilt = pf::QuatFromEuler({-90, 0, 0});

    enum class Call { PosRot, Pos, PosParent, Parent, PosNoParent };
    const struct {
        const char* name;
        Call call;
        bool underParent;
        pf::Vec3 worldPos;
        pf::Quat worldRot;
    } cases[] = {
        {"position and rotation", Call::PosRot, false, pos, tilt},
        {"position", Call::Pos, false, pos, pf::Quat(1, 0, 0, 0)},
        {"position under a parent", Call::PosParent, true, pos, parent.transform().rotation()},
        {"parent only", Call::Parent, true, {5, 0, 0}, parent.transform().rotation()},
        {"position under an empty parent", Call::PosNoParent, false, pos, pf::Quat(1, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.call) {
            case Call::PosRot:
                particles.StartParticle("Hit", pos, tilt, 0.f);
                break;
            case Call::Pos:
                particles.StartParticle("Hit", pos, 0.f);
                break;
            case Call::PosParent:
                particles.StartParticle("Hit", pos, 0.f, parent.transform());
                break;
            case Call::Parent:
                particles.StartParticle("Hit", 0.f, parent.transform());
                break;
            case Call::PosNoParent:
                particles.StartParticle("Hit", pos, 0.f, nullptr);
                break;
        }
        ASSERT_TRUE(StepUntil([&] { return Instances("Hit").size() == 1; }));
        pf::GameObject& hit = *Instances("Hit")[0];
        EXPECT_EQ(hit.transform().parent(), c.underParent ? &parent.transform() : nullptr);
        EXPECT_TRUE(Near(hit.transform().position(), c.worldPos));
        EXPECT_TRUE(SameRotation(hit.transform().rotation(), c.worldRot));
        // A lifetime of zero leaves the instance in the scene, so it has to be removed here.
        // Otherwise the next case's wait for exactly one instance would be met at once by this old
        // one.
        engine.scene.DestroyImmediate(hit);
    }
}

TEST_F(ParticleManagerTest, AnUnknownEffectShowsNothingAndWarnsNothingOfItsOwn) {
    const size_t before = engine.scene.objectCount();
    particles.StartParticle("NoSuchEffect", {0, 0, 0}, pf::Quat(1, 0, 0, 0), 0.5f);
    for (int i = 0; i < 120; ++i) engine.Step();
    EXPECT_EQ(engine.scene.objectCount(), before);
    EXPECT_EQ(WarningsWith("This Path"), 0u);
}

TEST_F(ParticleManagerTest, SlowMotionHoldsARequestUntilTimeRunsAgain) {
    pf::Time::SetTimeScale(0.001f);
    particles.StartParticle("Hit", {0, 0.35f, 0}, pf::Quat(1, 0, 0, 0), 0.5f);
    // 120 frames at a thousandth of the speed add up to 0.002 s of game time, less than one
    // physics step, so a request that waits for physics steps cannot get through.
    for (int i = 0; i < 120; ++i) engine.Step();
    EXPECT_TRUE(Instances("Hit").empty());
    pf::Time::SetTimeScale(1.f);
    EXPECT_TRUE(StepUntil([&] { return Instances("Hit").size() == 1; }, 10));
}

TEST_F(ParticleManagerTest, EveryEffectPlaysOnCreationAndIsOverWithinItsLifetime) {
    const struct {
        const char* name;
        float lifetime;
    } effects[] = {{"Hit", 0.5f},
                   {"FXThunder", 3.f},
                   {"Upgrade_Green", 1.f},
                   {"Upgrade_Red", 1.f},
                   {"Upgrade_Blue", 1.f}};
    for (const auto& e : effects) {
        SCOPED_TRACE(e.name);
        auto tpl = pf::Resources::Current().Load<pf::Template>(std::string(Const::PARTICLE_PATH) + e.name);
        ASSERT_TRUE(tpl);
        // Created without the manager, so no lifetime is running and the systems can still be read
        // after the effect has ended.
        pf::GameObject& fx = pf::Instantiate(*tpl, {0, 0.35f, 0}, pf::QuatFromEuler({-90, 0, 0}));
        std::vector<pf::ParticleSystem*> systems;
        fx.GetComponentsInChildren(systems);
        ASSERT_FALSE(systems.empty());
        for (pf::ParticleSystem* ps : systems) {
            EXPECT_TRUE(ps->isPlaying());
            EXPECT_FALSE(ps->loop);
            // A particle emitted at the very end of the duration still lives for its start
            // lifetime, so the sum of both is when the last one dies.
            EXPECT_LE(ps->duration + ps->startLifetime, e.lifetime);
        }
        // Runs 0.05 s past the lifetime, about three frames: for Hit that is some 33 frames
        // instead of 30.
        for (int i = 0; i * (1.f / 60.f) < e.lifetime + 0.05f; ++i) engine.Step();
        for (pf::ParticleSystem* ps : systems) EXPECT_FALSE(ps->isPlaying());
        engine.scene.DestroyImmediate(fx);
    }
    EXPECT_EQ(WarningsWith(""), 0u);
}

TEST_F(ParticleManagerTest, PickUpEffectsRiseWhenPlacedTiltedAsTheGameDoes) {
    // The game places them rotated -90 about x; their emitters make up for it, so particles go up.
    for (const char* name : {"Upgrade_Green", "Upgrade_Red", "Upgrade_Blue"}) {
        auto tpl = pf::Resources::Current().Load<pf::Template>(std::string(Const::PARTICLE_PATH) + name);
        ASSERT_TRUE(tpl);
        pf::GameObject& fx = pf::Instantiate(*tpl, {0, 0, 0}, pf::QuatFromEuler({-90, 0, 0}));
        std::vector<pf::ParticleSystem*> systems;
        fx.GetComponentsInChildren(systems);
        // An emitter without a turn of its own would take over the root's tilt, and its up axis
        // would lie along z instead of y.
        for (pf::ParticleSystem* ps : systems) EXPECT_TRUE(Near(ps->transform().up(), {0, 1, 0})) << name;
        engine.scene.DestroyImmediate(fx);
    }
}

}  // namespace
