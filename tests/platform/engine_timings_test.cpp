// Frame timings: what a frame spends is charged to the stage whose services spent it, or to the game's own
// moments, and only while a timings record is attached.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/engine.h"
#include "platform/scene.h"

namespace {

constexpr int64_t kSpinNs = 200'000;

// The timings' clock: it moves only by the work below, so a busy machine pausing the test anywhere else
// changes nothing it checks.
int64_t gNow = 0;
int64_t TestClock() {
    return gNow;
}

// Work that takes a known time on the timings' clock.
void Spin() {
    gNow += kSpinNs;
}

struct SpinningService final : pf::Service {
    void Step(pf::Stage) override { Spin(); }
};

class SpinningBehaviour final : public pf::Component {
public:
    SpinningBehaviour() { moments = kUpdate; }
    void Update() override { Spin(); }
};

TEST(EngineTimings, CountFramesAndPhysicsStepsOnlyWhileAttached) {
    pf::Engine engine;
    pf::FrameTimings timings;
    engine.Step(1.f / 60.f);
    EXPECT_EQ(timings.frames, 0);

    engine.timings = &timings;
    const uint64_t stepsBefore = engine.routines.fixedStepCount;
    for (int i = 0; i < 30; ++i) engine.Step(1.f / 60.f);
    EXPECT_EQ(timings.frames, 30);
    EXPECT_EQ(timings.fixedSteps, int64_t(engine.routines.fixedStepCount - stepsBefore));
    EXPECT_GT(timings.fixedSteps, 0);

    engine.timings = nullptr;
    engine.Step(1.f / 60.f);
    EXPECT_EQ(timings.frames, 30);
    timings.Clear();
    EXPECT_EQ(timings.frame, 0);
    EXPECT_EQ(timings.fixedSteps, 0);
}

struct WhereCase {
    const char* name;
    std::optional<pf::Stage> stage;  // empty: a behaviour's Update
};

class EngineTimingsWhere : public ::testing::TestWithParam<WhereCase> {};

TEST_P(EngineTimingsWhere, ChargeTheWorkToWhereItRan) {
    pf::Engine engine;
    SpinningService service;
    const WhereCase& c = GetParam();
    if (c.stage)
        engine.Subscribe(*c.stage, service);
    else
        engine.scene.CreateObject("spinner").AddComponent<SpinningBehaviour>();
    pf::FrameTimings timings;
    timings.clock = TestClock;
    engine.timings = &timings;
    // Frames of a whole physics step each, so the physics stages run every frame too.
    constexpr int kFrames = 3;
    for (int i = 0; i < kFrames; ++i) engine.Step(engine.clock.fixedDeltaTime);
    ASSERT_EQ(timings.fixedSteps, kFrames);

    const int64_t spent = kFrames * kSpinNs;
    for (size_t s = 0; s < size_t(pf::Stage::Count); ++s)
        EXPECT_EQ(timings.stage[s], c.stage && s == size_t(*c.stage) ? spent : 0) << "stage " << s;
    EXPECT_EQ(timings.frame, spent);
    EXPECT_EQ(timings.Behaviour(), c.stage ? 0 : spent);
}

INSTANTIATE_TEST_SUITE_P(Places, EngineTimingsWhere,
                         ::testing::Values(WhereCase{"BeginFrame", pf::Stage::BeginFrame},
                                           WhereCase{"BeforePhysics", pf::Stage::BeforePhysics},
                                           WhereCase{"AfterPhysics", pf::Stage::AfterPhysics},
                                           WhereCase{"BeforeUpdate", pf::Stage::BeforeUpdate},
                                           WhereCase{"AfterUpdate", pf::Stage::AfterUpdate},
                                           WhereCase{"AfterLate", pf::Stage::AfterLate},
                                           WhereCase{"EndFrame", pf::Stage::EndFrame},
                                           WhereCase{"Update", std::nullopt}),
                         [](const ::testing::TestParamInfo<WhereCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
