#include "screens/ui_transition.h"

#include <gtest/gtest.h>

#include <string>

#include "characters/player_control.h"
#include "core/game_manager.h"
#include "platform/navigation.h"
#include "platform/time.h"
#include "screens_fixture.h"

namespace {

class Transitions : public screens::ScreensTest {
protected:
    pf::GameObject& overlay() { return *ui->transition; }
    float BackgroundScale() { return ui->uiTransition->background->transform().localScale().x; }
    float LogoAlpha() { return ui->uiTransition->logo->color.a; }
    // Holds the time scale at the slow-motion floor, as a grab does.
    void SlowMotion() {
        board.gm->isSlow = true;
        engine.clock.timeScale = 0.001f;
    }
    // Real seconds from now until the overlay has switched itself off; -1 when it has not within `limit`.
    double SecondsUntilClosed(double limit = 3) {
        const double start = engine.clock.unscaledTime;
        while (overlay().activeSelf()) {
            if (engine.clock.unscaledTime - start > limit) return -1;
            Step();
        }
        return engine.clock.unscaledTime - start;
    }
};

// The transition named by the state it ends in (a table of member-function pointers trips GCC 12's
// sanitizer build).
struct QuickCase {
    const char* name;
    UISTATE ends;
};

const QuickCase kQuick[] = {
    {"Play", UISTATE::INGAME},
    {"ChooseCharacter", UISTATE::CHOOSECHARACTER},
};

class QuickTransition : public Transitions, public ::testing::WithParamInterface<QuickCase> {};

TEST_P(QuickTransition, FinishesInItsUsualRealTimeAtTheSlowMotionFloor) {
    const QuickCase& c = GetParam();
    SlowMotion();
    if (c.ends == UISTATE::INGAME)
        ui->StartTransitionPlay();
    else
        ui->StartTransitionChooseCharacter();
    EXPECT_TRUE(overlay().activeSelf());
    EXPECT_FLOAT_EQ(BackgroundScale(), 6) << "the closing starts from 6 at once";

    // Closed after 0.3 s, the logo in after another 0.2 s: all on real time.
    const double start = engine.clock.unscaledTime;
    while (engine.clock.unscaledTime - start < 0.3 + 1.5 / 60) Step();
    EXPECT_NEAR(BackgroundScale(), 0.7f, 1e-4f);
    EXPECT_EQ(ui->currState, UISTATE::MENU) << "the change waits for the 0.5 s closing wait";
    while (engine.clock.unscaledTime - start < 0.5 + 1.5 / 60) Step();
    EXPECT_EQ(ui->currState, c.ends);

    // 0.5 s of closing wait and 0.3 s of opening, give or take the frames between the steps.
    const double total = engine.clock.unscaledTime - start + SecondsUntilClosed();
    EXPECT_NEAR(total, 0.8, 4.0 / 60);
    EXPECT_FLOAT_EQ(BackgroundScale(), 6);
    EXPECT_FLOAT_EQ(LogoAlpha(), 0) << "the logo is left invisible";
}

INSTANTIATE_TEST_SUITE_P(Kinds, QuickTransition, ::testing::ValuesIn(kQuick),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Transitions, PlaySetsUpTheSteeredCharacterAndHidesBothSceneriesBehindTheOverlay) {
    board.gm->player = Enums::PLAYER_2;
    board.chooseCharacter->gameObject().SetActive(true);
    ASSERT_TRUE(board.girl().agent->enabled());
    ui->StartTransitionPlay();
    // The middle step: the state is asked for (the blocker goes up) and the steering set up in one frame.
    ASSERT_TRUE(engine.StepUntil([&] { return ui->raycast->activeSelf(); }, 60));
    EXPECT_FALSE(board.girl().agent->enabled());
    EXPECT_EQ(ui->currState, UISTATE::MENU);
    ASSERT_TRUE(StepUntilState(UISTATE::INGAME));
    EXPECT_FALSE(board.girl().agent->enabled()) << "the steered girl runs by the stick";
    EXPECT_TRUE(board.boy().agent->enabled());
    EXPECT_FALSE(board.chooseCharacter->gameObject().activeSelf());
    EXPECT_FALSE(board.mainMenu->gameObject().activeSelf());
    EXPECT_TRUE(overlay().activeSelf()) << "the overlay still covers the change";
    EXPECT_TRUE(board.gm->IsGameplay()) << "entering play started the level";
}

TEST_F(Transitions, ChoosingCharacterHidesTheMenuSceneryAndShowsTheChoice) {
    ui->StartTransitionChooseCharacter();
    ASSERT_TRUE(StepUntilState(UISTATE::CHOOSECHARACTER));
    EXPECT_FALSE(board.mainMenu->gameObject().activeSelf());
    EXPECT_TRUE(ui->chooseCharacter->activeSelf());
    EXPECT_FALSE(ui->mainMenu->activeSelf());
}

TEST_F(Transitions, TheReloadRunsTheLevelReloadInsideAndEndsInTheMenu) {
    GameManager& gm = *board.gm;
    ui->UIState(UISTATE::INGAME, 0);
    ASSERT_TRUE(StepUntilState(UISTATE::INGAME));
    gm.SetLives(1);
    gm.SetTempMoney(480);
    board.mainMenu->gameObject().SetActive(false);

    ui->StartTransition(0, false);
    const double start = engine.clock.unscaledTime;
    // Nothing is reset while the overlay closes.
    while (engine.clock.unscaledTime - start < 0.25) {
        Step();
        ASSERT_EQ(gm.TempMoney(), 480);
    }
    ASSERT_TRUE(StepUntilState(UISTATE::MENU));
    EXPECT_GE(engine.clock.unscaledTime - start, 0.3);
    EXPECT_EQ(gm.lives, 3);
    EXPECT_EQ(gm.TempMoney(), 0);
    EXPECT_FALSE(gm.IsGameplay());
    EXPECT_TRUE(board.mainMenu->gameObject().activeSelf()) << "the board reset shows the menu scenery";
    EXPECT_TRUE(ui->mainMenu->activeSelf());
    EXPECT_FALSE(ui->gameplay->activeSelf());
    EXPECT_TRUE(overlay().activeSelf());

    EXPECT_NEAR(engine.clock.unscaledTime - start + SecondsUntilClosed(), 0.8, 4.0 / 60);
    EXPECT_FALSE(gm.IsGameplay()) << "without retry the play stays stopped";
}

TEST_F(Transitions, TheReloadWorksAtTheSlowMotionFloorToo) {
    SlowMotion();
    ui->StartTransition(0, false);
    EXPECT_TRUE(StepUntilState(UISTATE::MENU, 3));
    EXPECT_GE(SecondsUntilClosed(), 0);
}

TEST_F(Transitions, ARetryEndsInPlayAndMarksItRunningOnlyOnceTheOverlayIsOpen) {
    GameManager& gm = *board.gm;
    gm.SetTutorial(true);  // so entering play does not start the level by itself
    ui->StartTransition(0, true);
    ASSERT_TRUE(StepUntilState(UISTATE::INGAME));
    EXPECT_FALSE(gm.IsGameplay());
    while (overlay().activeSelf()) {
        ASSERT_FALSE(gm.IsGameplay());
        Step();
    }
    EXPECT_TRUE(gm.IsGameplay());
}

TEST_F(Transitions, TheTreasureEntryPointSwitchesWithoutReloadingTheLevel) {
    board.gm->SetTempMoney(240);
    overlay().SetActive(true);
    ui->uiTransition->StartTransitionTreasure(UISTATE::SHOP);
    ASSERT_TRUE(StepUntilState(UISTATE::SHOP));
    EXPECT_EQ(board.gm->TempMoney(), 240);
    EXPECT_GE(SecondsUntilClosed(), 0);
}

TEST_F(Transitions, AnEntryPointOnTheInactiveOverlayRunsNothing) {
    ASSERT_FALSE(overlay().activeSelf());
    ui->uiTransition->StartTransitionChooseCharacter();
    Step(60);
    EXPECT_EQ(ui->currState, UISTATE::MENU);
}

TEST_F(Transitions, ANewTransitionTakesOverTheBackgroundOfARunningOne) {
    ui->StartTransitionChooseCharacter();
    const double start = engine.clock.unscaledTime;
    while (engine.clock.unscaledTime - start < 0.55) Step();  // the first one is opening
    ui->StartTransitionPlay();
    EXPECT_FLOAT_EQ(BackgroundScale(), 6);
    // The first one's final step hung on the killed tween: the overlay stays on until the second is done.
    while (engine.clock.unscaledTime - start < 0.55 + 0.45) {
        Step();
        ASSERT_TRUE(overlay().activeSelf()) << "at " << engine.clock.unscaledTime - start << " s";
    }
    EXPECT_GE(SecondsUntilClosed(), 0);
    EXPECT_EQ(ui->currState, UISTATE::INGAME);
}

}  // namespace
