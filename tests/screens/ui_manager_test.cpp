/*
 * Checks the screen manager's state machine: which screens a switch shows or hides, how a delayed
 * change blocks input, what the back key does in each state, and how taps free a held character. A
 * change is asked for with UIState, which raises the blocker at once; the switch itself comes on a
 * later frame, records the new state and lowers the blocker. Tests therefore step frames between
 * asking and checking. The two tables drive parameterised tests, while the remaining tests follow
 * single sequences such as overlapping changes or presses during a wait.
 */
#include "screens/ui_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "screens_fixture.h"

namespace {

using screens::ScreensTest;

// --- the switch table --------------------------------------------------------------------------------------

enum class Effect { Untouched, Shown, Hidden };
// Short names that keep the switch table readable as columns. Untouched means the screen stays as
// it was, shown or hidden.
constexpr Effect U = Effect::Untouched, S = Effect::Shown, H = Effect::Hidden;

// The screens a switch may touch, in the order of the table's columns.
enum Screen {
    // The order is shared by position with the table's columns, kScreenNames and All(), so a new
    // screen has to go to the same place in each.
    kLoading,
    kLeave,
    kMenu,
    kGameplay,
    kShop,
    kSettings,
    kWin,
    kLose,
    kChoose,
    kTap,
    kTutorial,
    kTransition,
    // Stays last, so that its value is the number of screens and sizes the arrays.
    kScreenCount
};
// Used only to name the screen in a failure message.
const char* const kScreenNames[] = {"loading",  "leave",     "menu", "gameplay",         "shop",
                                    "settings", "win",       "lose", "choose character", "tap",
                                    "tutorial", "transition"};

// One row of the table: the state asked for, its effect on each screen, and whether the time scale
// goes back to 1. The row with state 42 shows that a value outside the list is still recorded and
// still lowers the blocker, but touches no screen.
struct SwitchCase {
    const char* name;
    UISTATE state;
    std::array<Effect, kScreenCount> effects;
    bool setsTimeScale;
};

// clang-format off
const SwitchCase kSwitches[] = {
    //                                       load leave menu  game shop sett win lose choose tap tut trans
    {"Menu",            UISTATE::MENU,            {H, H,    S,    H,   H,   H,   H,  H,   U,     H,  U,  U}, false},
    {"Leave",           UISTATE::LEAVE,           {U, S,    U,    U,   U,   U,   U,  U,   U,     U,  U,  U}, false},
    {"InGame",          UISTATE::INGAME,          {U, U,    H,    S,   H,   U,   H,  H,   H,     H,  U,  U}, true},
    {"Settings",        UISTATE::SETTINGS,        {U, U,    U,    U,   U,   S,   U,  U,   U,     U,  U,  U}, false},
    {"Win",             UISTATE::WIN,             {U, U,    U,    H,   U,   U,   S,  H,   U,     U,  U,  U}, true},
    {"Lose",            UISTATE::LOSE,            {U, U,    U,    H,   U,   U,   H,  S,   U,     U,  U,  U}, true},
    {"Shop",            UISTATE::SHOP,            {U, U,    H,    U,   S,   U,   U,  U,   U,     U,  U,  U}, false},
    {"ChooseCharacter", UISTATE::CHOOSECHARACTER, {U, U,    H,    U,   H,   U,   H,  H,   S,     U,  U,  U}, true},
    {"OutsideTheList",  UISTATE(42),              {U, U,    U,    U,   U,   U,   U,  U,   U,     U,  U,  U}, false},
};
// clang-format on

class StateSwitch : public ScreensTest, public ::testing::WithParamInterface<std::tuple<SwitchCase, bool>> {
protected:
    // Same order as the enum. The tap entry is a button, so its game object is taken to fit with
    // the others.
    std::array<pf::GameObject*, kScreenCount> All() {
        return {ui->loadingScreen.Get(), ui->leave.Get(),    ui->mainMenu.Get(),
                ui->gameplay.Get(),      ui->shop.Get(),     ui->settings.Get(),
                ui->win.Get(),           ui->lose.Get(),     ui->chooseCharacter.Get(),
                &ui->tap->gameObject(),  ui->tutorial.Get(), ui->transition.Get()};
    }
};

// Each row runs twice, once with every screen shown and once with every screen hidden. One run
// alone could not tell Untouched from Shown or from Hidden, because a screen that already has the
// right state looks the same either way.
TEST_P(StateSwitch, ShowsAndHidesItsScreensBlocksUntilTheSwitchAndRecordsTheState) {
    const auto& [c, startShown] = GetParam();
    // A change pending since the fixture's menu is over; every screen starts in one known state.
    for (pf::GameObject* go : All()) go->SetActive(startShown);
    // The slow-motion floor, so the states that follow slow motion can be seen to lift it.
    engine.clock.timeScale = 0.001f;

    // A delay of 0 still waits for the next frame, which is why the state is checked both before
    // and after Step().
    ui->UIState(c.state, 0);
    EXPECT_TRUE(ui->raycast->activeSelf()) << "input is blocked at once";
    EXPECT_EQ(ui->currState, UISTATE::MENU) << "nothing switches inside the call";
    Step();

    EXPECT_FALSE(ui->raycast->activeSelf());
    EXPECT_EQ(ui->currState, c.state);
    const auto all = All();
    for (int i = 0; i < kScreenCount; ++i) {
        // Shown gives true, Hidden gives false, and Untouched gives back the starting state.
        const bool expected = c.effects[size_t(i)] == S || (c.effects[size_t(i)] == U && startShown);
        EXPECT_EQ(all[size_t(i)]->activeSelf(), expected) << kScreenNames[i];
    }
    // Works in both directions: rows marked true must bring the scale to exactly 1, and the others
    // must leave it at the slow value set above.
    EXPECT_EQ(engine.clock.timeScale == 1.f, c.setsTimeScale) << "time scale " << engine.clock.timeScale;
}

// Nine rows times two starting states make 18 tests, with names such as Menu_FromAllShown.
INSTANTIATE_TEST_SUITE_P(States, StateSwitch,
                         ::testing::Combine(::testing::ValuesIn(kSwitches), ::testing::Bool()),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) +
                                    (std::get<1>(param.param) ? "_FromAllShown" : "_FromAllHidden");
                         });

using StateMachine = ScreensTest;

TEST_F(StateMachine, EnteringPlayCallsTheHudAndStartsTheLevelEvenWithTheHudKeptHidden) {
    // This flag keeps the gameplay screen hidden on entry, yet the level label is still written
    // and the level still starts.
    board.gm->disableUIGameplay = true;
    board.gm->SetLevel(7);
    ui->UIState(UISTATE::INGAME, 0);
    Step();
    EXPECT_EQ(ui->currState, UISTATE::INGAME);
    EXPECT_FALSE(ui->gameplay->activeSelf());
    EXPECT_EQ(ui->uiGameplay->level->text, "LEVEL 7") << "EnableUI ran";
    EXPECT_TRUE(board.gm->IsGameplay());
}

TEST_F(StateMachine, TheBlockerStaysOnForTheWholeRealTimeDelayEvenAtTheSlowMotionFloor) {
    board.gm->isSlow = true;  // holds the time scale at its floor
    engine.clock.timeScale = 0.001f;
    ui->UIState(UISTATE::SETTINGS, 0.5f);
    // The delay is measured on the unscaled clock. At a time scale of 0.001, half a second of
    // scaled time would take 500 real seconds.
    const double start = engine.clock.unscaledTime;
    // Stops short of 0.5 so that the last step, one frame past 0.48 at most, still falls before
    // the switch.
    while (engine.clock.unscaledTime - start < 0.48) {
        Step();
        ASSERT_TRUE(ui->raycast->activeSelf()) << "at " << engine.clock.unscaledTime - start << " s";
        ASSERT_FALSE(ui->settings->activeSelf());
    }
    // Allows only about seven more frames, so a switch that comes late fails here.
    ASSERT_TRUE(StepUntilState(UISTATE::SETTINGS, 0.1f));
    EXPECT_LE(engine.clock.unscaledTime - start, 0.5 + 2.0 / 60);
    EXPECT_TRUE(ui->settings->activeSelf());
    EXPECT_TRUE(ui->mainMenu->activeSelf()) << "settings open over the menu";
}

TEST_F(StateMachine, APressWhileTheBlockerIsUpReachesNoButton) {
    ui->UIState(UISTATE::LEAVE, 0);
    ASSERT_TRUE(StepUntilState(UISTATE::LEAVE));
    // Cancelling leaves a change to the menu pending, which keeps the blocker up during the
    // presses that follow.
    Press(screens::Screens::kCancelAt);
    ASSERT_TRUE(ui->raycast->activeSelf()) << "the cancel asks for the menu after 0.33 s";
    const uint64_t afterFirst = Vibrations();
    Press(screens::Screens::kCancelAt);
    // The two blocked presses take four frames, about 0.07 s, and so end well inside the 0.33 s
    // wait. A confirm that got through would show up as a quit request.
    Press(screens::Screens::kConfirmAt);
    EXPECT_EQ(Vibrations(), afterFirst) << "the second press landed on the blocker";
    EXPECT_FALSE(pf::Device::QuitRequested());
    ASSERT_TRUE(StepUntilState(UISTATE::MENU));
    EXPECT_FALSE(ui->leave->activeSelf());
}

TEST_F(StateMachine, PendingChangesEachSwitchWhenTheirDelayEndsAndTheLastOneDecides) {
    // Neither request replaces the other. Settings is due at 0.1 s and the shop at 0.2 s, so the
    // shop wins because its delay ends last, although it was asked for first.
    ui->UIState(UISTATE::SHOP, 0.2f);
    ui->UIState(UISTATE::SETTINGS, 0.1f);
    ASSERT_TRUE(engine.StepUntil([&] { return ui->currState == UISTATE::SETTINGS; }, 30));
    // The blocker goes down here although the change to the shop is still pending.
    EXPECT_FALSE(ui->raycast->activeSelf()) << "each switch lifts the blocker";
    ASSERT_TRUE(engine.StepUntil([&] { return ui->currState == UISTATE::SHOP; }, 30));
    EXPECT_TRUE(ui->shop->activeSelf());
}

// --- the back key ------------------------------------------------------------------------------------------

struct BackKeyCase {
    const char* name;
    UISTATE state;
    int vibrations;      // at the press
    bool blocks;         // a change was asked for
    UISTATE afterwards;  // once it is done
    float delay;         // real seconds from the press to the switch
};

const BackKeyCase kBackKey[] = {
    {"MenuAsksToLeave", UISTATE::MENU, 1, true, UISTATE::LEAVE, 0},
    {"LeaveCancels", UISTATE::LEAVE, 1, true, UISTATE::MENU, 0.33f},
    {"SettingsAccepts", UISTATE::SETTINGS, 1, true, UISTATE::MENU, 0.5f},
    {"InGameIgnores", UISTATE::INGAME, 0, false, UISTATE::INGAME, 0},
    {"WinIgnores", UISTATE::WIN, 0, false, UISTATE::WIN, 0},
    {"LoseIgnores", UISTATE::LOSE, 0, false, UISTATE::LOSE, 0},
    {"ShopIgnores", UISTATE::SHOP, 0, false, UISTATE::SHOP, 0},
    {"ChooseCharacterIgnores", UISTATE::CHOOSECHARACTER, 0, false, UISTATE::CHOOSECHARACTER, 0},
};

class BackKey : public ScreensTest, public ::testing::WithParamInterface<BackKeyCase> {};

TEST_P(BackKey, ActsByTheCurrentState) {
    const BackKeyCase& c = GetParam();
    // The state is written straight into the field, so the screens on display are still the
    // menu's. The key's action has to follow from the field alone.
    ui->currState = c.state;
    const uint64_t before = Vibrations();
    PressKey(pf::Key::Escape);
    EXPECT_EQ(Vibrations() - before, uint64_t(c.vibrations));
    // PressKey has stepped one frame by now. Even the menu's change with delay 0 is still pending
    // then, so the blocker can be seen.
    EXPECT_EQ(ui->raycast->activeSelf(), c.blocks);
    const double pressed = engine.clock.unscaledTime;
    ASSERT_TRUE(StepUntilState(c.afterwards));
    if (c.blocks) {
        // The start time is read after the key's own frame, and the switch lands on a whole frame,
        // hence the tolerance of two frames.
        EXPECT_NEAR(engine.clock.unscaledTime - pressed, c.delay, 2.0 / 60);
    }
}

INSTANTIATE_TEST_SUITE_P(States, BackKey, ::testing::ValuesIn(kBackKey),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(StateMachine, TheBackKeyIsIgnoredWhileAChangeIsPending) {
    ui->UIState(UISTATE::SETTINGS, 0);
    ASSERT_TRUE(StepUntilState(UISTATE::SETTINGS));
    const pf::Animator& panel = *ui->settings->GetComponent<pf::Animator>();
    const uint64_t before = Vibrations();
    PressKey(pf::Key::Escape);  // the settings accept: MENU after 0.5 s
    ASSERT_TRUE(ui->raycast->activeSelf());
    ASSERT_EQ(Vibrations(), before + 1);
    // Read after the first accept, so the count already includes its closing animation, and a
    // second accept would raise it.
    const int closes = panel.playCount();
    // Five presses take five frames, under 0.1 s, so they all fall within the 0.5 s wait.
    for (int i = 0; i < 5; ++i) PressKey(pf::Key::Escape);
    EXPECT_EQ(Vibrations(), before + 1);
    EXPECT_EQ(panel.playCount(), closes) << "no second accept";
    ASSERT_TRUE(StepUntilState(UISTATE::MENU));
    EXPECT_FALSE(ui->settings->activeSelf());
}

TEST_F(StateMachine, TheBackKeyIsIgnoredBeforeTheBlockerExists) {
    pf::Scene::Current().Destroy(*ui->raycast);
    Step();
    // Makes sure the reference reads as empty after the object is destroyed, the condition under
    // which the key must do nothing.
    ASSERT_FALSE(ui->raycast);
    const uint64_t before = Vibrations();
    PressKey(pf::Key::Escape);
    // Extra frames, so that a change asked for with a short delay would have time to show.
    Step(3);
    EXPECT_EQ(Vibrations(), before);
    EXPECT_EQ(ui->currState, UISTATE::MENU);
    EXPECT_FALSE(ui->leave->activeSelf());
}

// --- the tap escape ----------------------------------------------------------------------------------------

TEST_F(StateMachine, SixTapsCountWithAVibrationEachAndTheSeventhFreesTheCharacter) {
    GameManager& gm = *board.gm;
    // Puts the first character in a hold, which opens the window in which taps count. The button
    // is then shown by hand.
    gm.grab.Hold(board.characters[0]);
    ui->tap->gameObject().SetActive(true);
    pf::Transform& camera = board.cam->transform();

    for (int tap = 1; tap <= 6; ++tap) {
        const uint64_t before = Vibrations();
        // Click() calls the button's listeners directly, without the pointer or a frame, so each
        // tap can be checked on its own.
        ui->tap->Click();
        EXPECT_EQ(gm.grab.totalTap(), tap);
        EXPECT_EQ(Vibrations(), before + 1) << "tap " << tap;
        EXPECT_TRUE(gm.grab.timerStart());
        EXPECT_TRUE(gm.grab.playerAttacked());
        EXPECT_TRUE(ui->tap->gameObject().activeSelf());
    }
    // Six taps must leave the camera alone, so the tween found after the seventh was started by
    // that tap.
    EXPECT_FALSE(pf::Tweens::IsTweening(camera));

    const uint64_t before = Vibrations();
    ui->tap->Click();
    EXPECT_EQ(Vibrations(), before) << "the freeing tap does not vibrate";
    // The seventh tap frees the character instead of being counted, so the total stays at 6.
    EXPECT_EQ(gm.grab.totalTap(), 6);
    EXPECT_FALSE(gm.grab.timerStart());
    EXPECT_FALSE(gm.grab.playerAttacked());
    EXPECT_FALSE(ui->tap->gameObject().activeSelf());
    EXPECT_TRUE(pf::Tweens::IsTweening(camera)) << "the escape's camera zoom-out began (DoneAttack)";
}

TEST_F(StateMachine, TheTapButtonCountsThroughPressesOnScreen) {
    board.gm->grab.Hold(board.characters[0]);  // taps count only while a window is open
    ui->tap->gameObject().SetActive(true);
    // Unlike Click(), a press has to find the button at its place on the screen, so this also
    // covers its position and the blocker being down.
    Press(screens::Screens::kTapAt);
    Press(screens::Screens::kTapAt);
    EXPECT_EQ(board.gm->grab.totalTap(), 2);
}

// --- small operations --------------------------------------------------------------------------------------

TEST_F(StateMachine, RaycastTargetAndTheTutorialSwitch) {
    ui->RaycastTarget(true);
    EXPECT_TRUE(ui->raycast->activeSelf());
    ui->RaycastTarget(false);
    EXPECT_FALSE(ui->raycast->activeSelf());

    ui->SetActiveTutorial(false);
    EXPECT_FALSE(ui->tutorial->activeSelf());
    ui->SetActiveTutorial(true);
    EXPECT_TRUE(ui->tutorial->activeSelf());
    // The earlier call with false ran while the tutorial was already hidden and could not show a
    // difference. Only this one, made with the tutorial showing, proves that false leaves it
    // alone.
    ui->SetActiveTutorial(false);
    EXPECT_TRUE(ui->tutorial->activeSelf()) << "false does nothing";
}

}  // namespace
