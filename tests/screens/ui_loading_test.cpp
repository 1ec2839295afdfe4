/*
 * Checks the loading screen's progress bar, its two captions and its closing animation. The
 * screen's first frame empties the bar and fetches the animator, so tests step once before they
 * set values or start the fade. After that, increments go in through AddLoadingBar and the bar is
 * read once its tween has had time to run or is partway.
 */
#include "screens/ui_loading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animation.h"
#include "screens_fixture.h"

namespace {

// The loading screen as start-up shows it: active, before the menu.
class Loading : public board::BoardTest {
protected:
    // No frame is stepped and no state is entered here, so the first Step() in a test is the
    // screen's own first frame.
    void SetUp() override {
        board::BoardTest::SetUp();
        built = screens::Build();
        loading = built.ui->uiLoading.Get();
    }
    // The small tolerance keeps floating-point rounding from adding an extra frame at the end.
    void StepSeconds(double seconds) {
        const double end = engine.clock.time + seconds;
        while (engine.clock.time + 1e-6 < end) Step();
    }
    float Bar() const { return loading->loadingBar->value(); }
    const std::string& Caption() const { return loading->loading->text; }

    screens::Screens built;
    UILoading* loading = nullptr;
};

TEST_F(Loading, TheFirstFrameEmptiesTheBarAndTakesTheAnimator) {
    loading->loadingBar->SetValue(0.8f);
    Step();
    EXPECT_FLOAT_EQ(Bar(), 0);
    EXPECT_EQ(loading->anim.Get(), loading->GetComponent<pf::Animator>());
}

TEST_F(Loading, TheBarRunsOneIncrementAheadOfTheProgressAndTheSliderClampsIt) {
    Step();
    struct Increment {
        float add;
        float shown;
    };
    // The bar aims at the new total plus the same increment again. The first 0.1 gives 0.1 + 0.1 =
    // 0.2; the 0.3 brings the total to 0.9 and aims at 1.2, which the slider holds at 1.
    const Increment startUp[] = {{0.1f, 0.2f}, {0.1f, 0.3f}, {0.1f, 0.4f}, {0.1f, 0.5f},
                                 {0.1f, 0.6f}, {0.1f, 0.7f}, {0.3f, 1.f},  {0.1f, 1.f}};
    for (const Increment& i : startUp) {
        loading->AddLoadingBar(i.add);
        StepSeconds(0.35);
        EXPECT_NEAR(Bar(), i.shown, 1e-5f)
            << "after adding " << i.add << " to " << loading->currValue - i.add;
    }
    EXPECT_NEAR(loading->currValue, 1.f, 1e-6f) << "the increments add up to exactly the whole";
}

TEST_F(Loading, ASecondIncrementWithinTheTweenStartsFromWhereTheFirstGot) {
    Step();
    loading->AddLoadingBar(0.1f);  // aims at 0.2
    StepSeconds(0.15);
    const float midway = Bar();
    EXPECT_GT(midway, 0.f);
    EXPECT_LT(midway, 0.2f);
    // The total becomes 0.4, and one more 0.3 makes the target 0.7.
    loading->AddLoadingBar(0.3f);  // aims at 0.7
    Step();
    EXPECT_GE(Bar(), midway - 1e-4f) << "no jump back to the start";
    StepSeconds(0.4);
    EXPECT_NEAR(Bar(), 0.7f, 1e-5f);
}

TEST_F(Loading, ThePercentCaptionTruncatesTheBar) {
    loading->isPercent = true;
    Step();
    struct Case {
        float bar;
        const char* caption;
    };
    // 0.999 must read 99, so 100 appears only for a full bar.
    const Case cases[] = {
        {0.456f, "LOADING...45%"}, {0.999f, "LOADING...99%"}, {1.f, "LOADING...100%"}, {0.f, "LOADING...0%"}};
    for (const Case& c : cases) {
        loading->loadingBar->SetValue(c.bar);
        StepSeconds(0.12);
        EXPECT_EQ(Caption(), c.caption) << "bar " << c.bar;
    }
}

TEST_F(Loading, TheDotsCaptionCyclesEveryThreeQuartersOfASecond) {
    Step();
    // The fifth entry repeats the first, to show the cycle starting over after four captions, 3 s
    // in.
    const std::vector<std::string> expected = {"Loading", "Loading.", "Loading..", "Loading...", "Loading"};
    for (const std::string& caption : expected) {
        EXPECT_EQ(Caption(), caption);
        StepSeconds(0.75);
    }
}

TEST_F(Loading, TheCloseAnimationSwitchesTheScreenOffAfterTwoThirdsOfASecond) {
    Step();
    loading->FadeAnimation();
    EXPECT_EQ(loading->anim->currentState(), "Close");
    // The two waits end at 0.6 and 0.7 s, on either side of the switch-off.
    StepSeconds(0.6);
    EXPECT_TRUE(loading->gameObject().activeSelf());
    StepSeconds(0.1);
    EXPECT_FALSE(loading->gameObject().activeSelf());
}

}  // namespace
