#include "content/screen_optimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/engine.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace {

constexpr float kDt = 0.125f;  // binary-exact frames: t reaches 3.0 on an exact frame

struct ScreenOptimizerTest : ::testing::Test {
    pf::Engine engine;
    pf::GameObject& go = engine.scene.CreateObject("optimizer");
    ScreenOptimizer* opt = nullptr;
    pf::Text* fps = nullptr;
    pf::Text* avg = nullptr;
    pf::Text* reso = nullptr;
    pf::Text* after = nullptr;

    // With texts, or bare (every write then skipped).
    void Make(bool withTexts) {
        opt = &go.AddComponent<ScreenOptimizer>();
        if (!withTexts) return;
        fps = &engine.scene.CreateObject("fps").AddComponent<pf::Text>();
        avg = &engine.scene.CreateObject("avg").AddComponent<pf::Text>();
        reso = &engine.scene.CreateObject("reso").AddComponent<pf::Text>();
        after = &engine.scene.CreateObject("after").AddComponent<pf::Text>();
        opt->fpsText = fps;
        opt->avgFpsText = avg;
        opt->reso = reso;
        opt->resoAfter = after;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
};

TEST_F(ScreenOptimizerTest, ShowsTheStartingResolutionAndASmoothedRateRoundedUp) {
    Make(true);
    Frames(1);
    EXPECT_EQ(reso->text, "Resolution\n1080x1920");
    EXPECT_FLOAT_EQ(opt->deltaTime, 0.0125f);  // a tenth of the way from 0 to the frame time
    EXPECT_EQ(fps->text, "FPS: 80");
    Frames(1);
    EXPECT_FLOAT_EQ(opt->deltaTime, 0.02375f);
    EXPECT_EQ(fps->text, "FPS: 43");  // 42.1 shows as 43
    EXPECT_EQ(pf::Screen::resolutionRequests(), 0u);
}

TEST_F(ScreenOptimizerTest, ACheckFromTheStartRunsTwiceAsFastAndChangesTheResolutionOnce) {
    Make(true);
    opt->CheckFPS();
    Frames(11);  // t = 2.75 with the double step
    EXPECT_EQ(pf::Screen::resolutionRequests(), 0u);
    Frames(1);
    ASSERT_EQ(pf::Screen::resolutionRequests(), 1u);
    // Eight frames a second is a slow device: the lowest step.
    EXPECT_EQ(pf::Screen::width(), 432);
    EXPECT_EQ(pf::Screen::height(), 768);
    EXPECT_EQ(after->text, "ResoAfter\n432x768");
    EXPECT_EQ(avg->text.rfind("AVGFPS:\n", 0), 0u);

    // A second call, even after the end, starts nothing.
    opt->CheckFPS();
    Frames(40);
    EXPECT_EQ(pf::Screen::resolutionRequests(), 1u);
}

TEST_F(ScreenOptimizerTest, ALateCheckEndsOnItsFirstFrameWithOneSample) {
    Make(true);
    Frames(32);  // 4 s
    opt->CheckFPS();
    Frames(1);
    EXPECT_EQ(pf::Screen::resolutionRequests(), 1u);
    // The single sample is the rate after the frame's second smoothing step, in shortest float digits.
    ASSERT_EQ(avg->text.rfind("AVGFPS:\n", 0), 0u);
    EXPECT_EQ(std::stof(avg->text.substr(8)), 1.f / opt->deltaTime);
}

TEST_F(ScreenOptimizerTest, TheProportionalStepFollowsTheRateWithinItsBounds) {
    const struct {
        float rate;
        int width, height;
    } cases[] = {
        {60, 1080, 1920},   {45, 1080, 1920}, {30, 1080, 1920}, {24, 864, 1536},
        {20.3f, 756, 1344}, {12, 432, 768},   {5, 432, 768},
    };
    Make(false);
    Frames(1);
    for (const auto& c : cases) {
        opt->ChangeScreenResolution(c.rate);
        EXPECT_EQ(pf::Screen::width(), c.width) << c.rate;
        EXPECT_EQ(pf::Screen::height(), c.height) << c.rate;
    }
}

TEST_F(ScreenOptimizerTest, FixedStepsAlwaysStartFromTheStartingResolutionRoundingUp) {
    pf::Screen::SetSize(1081, 1921);
    Make(true);
    Frames(1);
    opt->ChangeResolutionTo75();
    EXPECT_EQ(after->text, "ResoAfter\n811x1441\n75%");
    opt->ChangeResolution50();
    EXPECT_EQ(after->text, "ResoAfter\n541x961\n50%");  // half, not three eighths
    opt->ChangeResolutionNormal();
    EXPECT_EQ(after->text, "ResoAfter\n1081x1921\n100%");
    EXPECT_EQ(pf::Screen::resolutionRequests(), 3u);
}

TEST_F(ScreenOptimizerTest, NearlyFrozenTimeMakesTheShownRateClimb) {
    Make(true);
    Frames(40);
    pf::Time::SetTimeScale(0.001f);
    Frames(40);
    EXPECT_GT(std::stof(fps->text.substr(5)), 400.f);  // the real rate is 8 frames a second
}

}  // namespace
