/*
 * Checks the play-time HUD: what entering play resets, how the tutorial holds the level back, what
 * the home button and the switch of steering do, and how the text labels animate and stack. Most
 * tests enter play through the screen manager and wait one more frame, because the buttons get
 * their listeners on the HUD's first frame. Some actions go through real presses and others call
 * the HUD directly. The label tests measure from a recorded start time, since their checks depend
 * on where each label is in its grow, hold and shrink chain.
 */
#include "screens/ui_gameplay.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "characters/laser.h"
#include "characters/player_control.h"
#include "core/game_manager.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens_fixture.h"

namespace {

class Hud : public screens::ScreensTest {
protected:
    UIGameplay& hud() { return *ui->uiGameplay; }
    // Visibility in index order, so a whole row of hearts can be compared in one expectation.
    std::vector<bool> Hearts() {
        std::vector<bool> shown;
        for (const auto& h : hud().heart) shown.push_back(h->gameObject().activeSelf());
        return shown;
    }
    // The panel holding the play-time buttons.
    pf::GameObject& PlayButtons() { return hud().home->transform().parent()->gameObject(); }
    // Tests set the level or the tutorial flag before calling this, because the HUD reads them on
    // entry.
    void EnterPlay() {
        ui->UIState(UISTATE::INGAME, 0);
        ASSERT_TRUE(StepUntilState(UISTATE::INGAME));
        Step();  // the HUD's first frame: its buttons get their listeners
    }
    // Index 0 is the boy and 1 the girl, the same order as PLAYER_1 and PLAYER_2.
    bool BeamOn(int who) { return board.characters[size_t(who)]->laserScript->lineLaser->enabled(); }
};

TEST_F(Hud, EnteringPlayShowsTheLevelEmptiesTheBarRestoresTheHeartsAndStartsTheLevel) {
    board.gm->SetLevel(12);
    // Two hearts are hidden beforehand, so that the check for three visible ones proves that entry
    // restores them.
    hud().heart[2]->gameObject().SetActive(false);
    hud().heart[1]->gameObject().SetActive(false);
    EnterPlay();
    EXPECT_EQ(hud().level->text, "LEVEL 12");
    EXPECT_FLOAT_EQ(hud().fill->fillAmount, 0);
    EXPECT_EQ(Hearts(), (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(hud().closeTutor->gameObject().activeSelf());
    EXPECT_TRUE(PlayButtons().activeSelf());
    EXPECT_TRUE(board.gm->IsGameplay());
}

TEST_F(Hud, DuringTheTutorialTheCloseButtonShowsThePlayButtonsHideAndNothingStarts) {
    board.gm->SetTutorial(true);
    EnterPlay();
    EXPECT_TRUE(hud().closeTutor->gameObject().activeSelf());
    EXPECT_FALSE(PlayButtons().activeSelf());
    EXPECT_FALSE(board.gm->IsGameplay());

    // Closing the tutorial starts the level without a vibration, unlike the home button, which
    // gives one.
    const uint64_t before = Vibrations();
    hud().closeTutor->Click();
    EXPECT_FALSE(board.gm->Tutorial());
    EXPECT_TRUE(board.gm->IsGameplay());
    EXPECT_FALSE(hud().closeTutor->gameObject().activeSelf());
    EXPECT_TRUE(PlayButtons().activeSelf());
    EXPECT_EQ(Vibrations(), before);
}

TEST_F(Hud, HeartsVanishFromTheLastIndexAndIndicesOutsideTheListDoNothing) {
    EnterPlay();
    // Inside this test the name hides the fixture's Step(), so a bare Step() would not advance a
    // frame here.
    struct Step {
        int index;
        std::vector<bool> after;
    };
    // The rows build on each other: each expects the result of the erasures before it. With three
    // hearts, -1, 3 and 1000 lie outside the list and must repeat the row above.
    const Step steps[] = {
        {2, {true, true, false}},  {-1, {true, true, false}},    {1, {true, false, false}},
        {3, {true, false, false}}, {1000, {true, false, false}}, {0, {false, false, false}},
    };
    for (const Step& s : steps) {
        hud().EraseHeart(s.index);
        EXPECT_EQ(Hearts(), s.after) << "after EraseHeart(" << s.index << ")";
    }
}

TEST_F(Hud, HomeDoesNothingWhileNoLevelRuns) {
    EnterPlay();
    // The HUD stays on screen while the level is marked as not running, so the press does land on
    // the home button and is ignored there.
    board.gm->SetIsGameplay(false);
    const uint64_t before = Vibrations();
    Press(screens::Screens::kHomeAt);
    EXPECT_EQ(Vibrations(), before);
    EXPECT_FALSE(ui->transition->activeSelf());
    // A second's worth of frames, to catch a state change that was only delayed.
    Step(60);
    EXPECT_EQ(ui->currState, UISTATE::INGAME);
}

TEST_F(Hud, HomeEndsTheCameraMoveAndReloadsTheLevelBehindTheTransitionIntoTheMenu) {
    EnterPlay();
    pf::Transform& camera = board.cam->transform();
    board.gm->ZoomOutCamera(1, nullptr);
    Step();
    // Makes sure there is a running camera tween, so that its absence after the press means
    // something.
    ASSERT_TRUE(pf::Tweens::IsTweening(camera));
    const uint64_t before = Vibrations();
    Press(screens::Screens::kHomeAt);
    EXPECT_EQ(Vibrations(), before + 1);
    EXPECT_FALSE(pf::Tweens::IsTweening(camera));
    EXPECT_TRUE(ui->transition->activeSelf());
    // The transition is up first and the menu comes later, so the end state has to be waited for.
    ASSERT_TRUE(StepUntilState(UISTATE::MENU));
    EXPECT_FALSE(board.gm->IsGameplay());
    EXPECT_FALSE(ui->gameplay->activeSelf());
}

TEST_F(Hud, SwitchingTwiceReturnsTheSteeringAndEachPressStopsTheBeamOfTheSteeredOne) {
    // Both beams are lit, so each switch can be seen to put out only the beam of the one being
    // left. The first switch ends the boy's and leaves the girl's, and the second ends hers.
    board.boy().laserScript->EnableLaser();
    board.girl().laserScript->EnableLaser();
    ASSERT_EQ(board.gm->player, Enums::PLAYER_1);

    hud().Switch();
    EXPECT_EQ(board.gm->player, Enums::PLAYER_2);
    EXPECT_FALSE(BeamOn(0));
    EXPECT_TRUE(BeamOn(1));

    hud().Switch();
    EXPECT_EQ(board.gm->player, Enums::PLAYER_1);
    EXPECT_FALSE(BeamOn(1));
}

TEST_F(Hud, CountAndProgressAreWrittenAsGiven) {
    hud().SetTotalEnemy(17);
    EXPECT_EQ(hud().totalEnemy->text, "17");
    hud().SetTotalEnemy(0);
    EXPECT_EQ(hud().totalEnemy->text, "0");
    hud().UpdateProgress(0.4f);
    // Read without stepping a frame: the bar takes the value at once, with no tween.
    EXPECT_FLOAT_EQ(hud().fill->fillAmount, 0.4f);
}

class TextEffect : public Hud {
protected:
    pf::GameObject& Label(int type) { return hud().textEffect[size_t(type)]->gameObject(); }
    float Scale(int type) { return Label(type).transform().localScale().x; }
    // Steps to a time counted from Begin(), not from the previous call, so rounding to whole
    // frames does not add up over several waits. It stops on the first frame at or past that time.
    void StepTo(double seconds) {
        while (engine.clock.time - start_ < seconds) Step();
    }
    // Must be called right before the first label is shown, or the times in the test would count
    // from the wrong moment.
    void Begin() { start_ = engine.clock.time; }
    double start_ = 0;
};

TEST_F(TextEffect, GrowsForAThirdOfASecondHoldsASecondAndShrinksAway) {
    EnterPlay();
    Begin();
    // The label is active at scale 0 as soon as the call returns, and grows over the next frames.
    hud().SetTextEffect(1);
    EXPECT_TRUE(Label(1).activeSelf());
    EXPECT_FLOAT_EQ(Scale(1), 0);
    // The samples bracket a chain of about 1.6 s: part-grown at 0.15, full at 0.35 and still at
    // 1.25, shrinking at 1.45. The last wait adds three frames (0.05 s) so the hiding step has
    // run.
    StepTo(0.15);
    EXPECT_GT(Scale(1), 0.1f);
    EXPECT_LT(Scale(1), 1);
    StepTo(0.35);
    EXPECT_FLOAT_EQ(Scale(1), 1);
    StepTo(1.25);
    EXPECT_FLOAT_EQ(Scale(1), 1);
    EXPECT_TRUE(Label(1).activeSelf());
    StepTo(1.45);
    EXPECT_LT(Scale(1), 1);
    EXPECT_TRUE(Label(1).activeSelf());
    StepTo(1.6 + 3.0 / 60);
    EXPECT_FALSE(Label(1).activeSelf());
    EXPECT_FLOAT_EQ(Scale(1), 0);
    EXPECT_FALSE(Label(0).activeSelf());
    EXPECT_FALSE(Label(2).activeSelf());
}

TEST_F(TextEffect, TheSameLabelAgainRestartsFromNothingAndTheEarlierChainMayHideItEarly) {
    EnterPlay();
    Begin();
    hud().SetTextEffect(2);
    StepTo(0.5);
    hud().SetTextEffect(2);
    EXPECT_FLOAT_EQ(Scale(2), 0);
    // The second chain began at 0.5 and would end near 2.1, so a label hidden by 1.65 was hidden
    // by the first chain, which the restart did not cancel.
    StepTo(1.6 + 3.0 / 60);
    EXPECT_FALSE(Label(2).activeSelf()) << "the first chain's end hides it, 0.5 s before the second's";
}

TEST_F(TextEffect, LabelsOfDifferentKindsRunTheirOwnChains) {
    EnterPlay();
    Begin();
    hud().SetTextEffect(0);
    StepTo(1.0);
    hud().SetTextEffect(2);
    // Label 0 started at 0 and is over by 1.6. Label 2 started at 1.0 and runs until 2.6, so one
    // chain's end must not hide the other label.
    StepTo(1.6 + 3.0 / 60);
    EXPECT_FALSE(Label(0).activeSelf());
    EXPECT_TRUE(Label(2).activeSelf());
    StepTo(2.6 + 3.0 / 60);
    EXPECT_FALSE(Label(2).activeSelf());
    hud().SetTextEffect(7);  // no such label: nothing happens
}

// Labels that show at once take rows downwards instead of covering each other; a row is free again once
// its label has gone, and a kind shown again keeps the row it holds.
TEST_F(TextEffect, LabelsShowingTogetherStackInRowsAndAFreedRowIsTakenAgain) {
    EnterPlay();
    Begin();
    // The stacked position is read from the rectangle, where a lower row has a smaller y.
    const auto y = [&](int type) {
        return Label(type).GetComponent<pf::RectTransform>()->anchoredPosition().y;
    };
    hud().SetTextEffect(1);
    hud().SetTextEffect(0);
    // Rows go by order of showing, not by kind: 1 came first and gets row 0, then 0 gets row 1. A
    // label that is not showing answers -1.
    EXPECT_EQ(hud().LabelSlot(1), 0);
    EXPECT_EQ(hud().LabelSlot(0), 1);
    EXPECT_EQ(hud().LabelSlot(2), -1);
    EXPECT_FLOAT_EQ(y(1) - y(0), UIGameplay::kLabelRowHeight);
    StepTo(0.5);
    hud().SetTextEffect(1);
    EXPECT_EQ(hud().LabelSlot(1), 0) << "the same kind again stays in its row";
    hud().SetTextEffect(2);
    EXPECT_EQ(hud().LabelSlot(2), 2);
    // At 1.65 s the chains begun at 0 are finished, while kind 2, begun at 0.5, runs to about 2.1
    // and still holds row 2.
    StepTo(1.6 + 3.0 / 60);
    // The first two chains are over (the restarted label goes with its first chain's end).
    EXPECT_EQ(hud().LabelSlot(0), -1);
    EXPECT_EQ(hud().LabelSlot(1), -1);
    hud().SetTextEffect(0);
    EXPECT_EQ(hud().LabelSlot(0), 0) << "the top row is free again";
    EXPECT_EQ(hud().LabelSlot(2), 2);
    // Kind 0 is now in row 0 and kind 2 has stayed in row 2, so they are two row heights apart;
    // labels do not move up when a row is freed.
    EXPECT_FLOAT_EQ(y(0) - y(2), 2 * UIGameplay::kLabelRowHeight);
}

}  // namespace
