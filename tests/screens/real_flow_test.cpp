// The authored game from its first frame: the start-up's screens and loading bar, the screen state machine
// with its blocker and back key, the tap escape, and the transitions, all on the real screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/enums.h"
#include "characters/player_control.h"
#include "core/game_manager.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "real_game_fixture.h"
#include "screens/main_menu.h"
#include "screens/ui_loading.h"
#include "screens/ui_menu.h"
#include "screens/ui_transition.h"

namespace {

using ScreenField = pf::Ref<pf::GameObject> UIManager::*;

// Pairs a name, used for the recorded load order and for failure messages, with a pointer to a
// manager member. The table therefore holds no live objects and can be applied to whichever
// manager the current engine created, as `ui().*field`.
struct NamedScreen {
    const char* name;
    ScreenField field;
};

// The load order of start-up, each with the manager field it lands in.
const std::array<NamedScreen, 12> kLoadOrder{{
    {"Loading", &UIManager::loadingScreen},
    {"MainMenu", &UIManager::mainMenu},
    {"Gameplay", &UIManager::gameplay},
    {"Tutorial", &UIManager::tutorial},
    {"Shop", &UIManager::shop},
    {"Settings", &UIManager::settings},
    {"Win", &UIManager::win},
    {"Lose", &UIManager::lose},
    {"Leave", &UIManager::leave},
    {"ChooseCharacter", &UIManager::chooseCharacter},
    {"Transition", &UIManager::transition},
    {"Raycast", &UIManager::raycast},
}};

class RealStartUp : public screens::RealGame {};

// Starts from Load rather than Boot, because the screens, the bar and the blocker have to be
// sampled after every single frame on the way to the menu.
TEST_F(RealStartUp, LoadsEveryScreenInOrderInactiveUnderTheCanvasWhileTheBarFillsToOne) {
    ASSERT_TRUE(Load());
    std::vector<std::string> order;
    std::vector<uint64_t> frameOf;
    std::vector<float> progress;
    // Negative means not seen yet; both become unscaled times once the event is observed.
    double blockedAt = -1, menuAt = -1;
    for (int frame = 0; frame < kBootFrames && menuAt < 0; ++frame) {
        Step();
        UIManager& m = ui();
        for (const NamedScreen& s : kLoadOrder) {
            const pf::GameObject* go = (m.*s.field).Get();
            // A screen counts only on the first frame its field is set, so `order` and `frameOf`
            // stay parallel and hold each name once.
            if (go == nullptr || std::find(order.begin(), order.end(), s.name) != order.end()) continue;
            order.push_back(s.name);
            frameOf.push_back(pf::Time::FrameCount());
            // The check runs on the frame the screen first appears, before any later switch can
            // change it: only the loading screen may be active then.
            EXPECT_EQ(go->activeSelf(), s.field == &UIManager::loadingScreen) << s.name;
            EXPECT_EQ(go->transform().parent(), m.canvas.Get()) << s.name;
        }
        // Only changes are stored, so several increments within one step leave a single entry:
        // three of 0.1 after 0.3 show up as 0.6.
        if (m.uiLoading && (progress.empty() || m.uiLoading->currValue != progress.back()))
            progress.push_back(m.uiLoading->currValue);
        if (blockedAt < 0 && m.raycast && m.raycast->activeSelf()) blockedAt = pf::Time::UnscaledTime();
        // The menu is timed only after the blocker has been seen, so the difference taken below
        // always has a valid start.
        if (blockedAt >= 0 && MenuUp()) menuAt = pf::Time::UnscaledTime();
    }
    // Fatal, because the loop also ends after 900 frames with `menuAt` still -1, and the timing
    // checks would then mean nothing.
    ASSERT_GE(menuAt, 0) << "no menu\n" << Log();

    std::vector<std::string> expected;
    for (const NamedScreen& s : kLoadOrder) expected.push_back(s.name);
    EXPECT_EQ(order, expected);
    // Strictly increasing frame numbers are required; two screens that arrived in the same frame
    // would have equal ones and fail.
    for (size_t i = 1; i < frameOf.size(); ++i)
        EXPECT_LT(frameOf[i - 1], frameOf[i]) << "screens load one at a time: " << order[i];

    // Increments 0.1, 0.1, 0.1, then 0.1 three times in one step, 0.3 and 0.1: exactly 1 in all.
    const std::vector<float> steps{0.1f, 0.2f, 0.3f, 0.6f, 0.9f, 1.0f};
    // The sizes must match before the loop below indexes `progress` by the positions of `steps`.
    ASSERT_EQ(progress.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(progress[i], steps[i], 1e-5f) << i;
    ASSERT_TRUE(ui().uiLoading->loadingBar);
    EXPECT_FLOAT_EQ(ui().uiLoading->loadingBar->value(), 1.f);

    // The menu shows 0.4 s of real time after the last step asked for it, blocked meanwhile.
    EXPECT_GE(menuAt - blockedAt, 0.4 - 1e-4);
    // Both moments are sampled once a step, so the switch may be seen up to one frame late: the
    // accepted range is about 0.4 to 0.417 s.
    EXPECT_LE(menuAt - blockedAt, 0.4 + kFrame + 1e-4);
}

TEST_F(RealStartUp, PutsTheLoadingScreenOverTheMenuAndUnderEveryLaterScreen) {
    ASSERT_TRUE(Boot()) << Log();
    const int loading = ui().loadingScreen->transform().GetSiblingIndex();
    EXPECT_EQ(loading, ui().mainMenu->transform().GetSiblingIndex() + 1);
    // Together with the line above this fixes three neighbours in the canvas: tap, then the menu,
    // then the loading screen. Later siblings draw over earlier ones.
    EXPECT_EQ(loading, ui().tap->transform().GetSiblingIndex() + 2);
    // Starts at 2 because entries 0 and 1 are the loading screen itself and the menu beneath it.
    for (size_t i = 2; i < kLoadOrder.size(); ++i)
        EXPECT_GT((ui().*kLoadOrder[i].field)->transform().GetSiblingIndex(), loading) << kLoadOrder[i].name;
}

TEST_F(RealStartUp, UsesALoadingScreenPlacedInTheSceneInsteadOfLoadingOne) {
    ASSERT_TRUE(Load());
    auto tpl = pf::Resources::Current().Load<pf::Template>("Prefabs/UI/Loading");
    ASSERT_TRUE(tpl);
    pf::GameObject& placed = pf::Instantiate(*tpl, ui().canvas.Get());
    // Hidden before the first step, so that finding it active afterwards proves the start-up
    // showed it.
    placed.SetActive(false);
    // The field has to be set before the first Step, while the start-up has not yet run a frame
    // and can still find the screen there.
    ui().loadingScreen = &placed;
    Step();
    EXPECT_TRUE(placed.activeSelf()) << "shown at once";
    ASSERT_TRUE(StepUntil([] { return MenuUp(); }, kBootFrames)) << Log();
    EXPECT_EQ(ui().loadingScreen.Get(), &placed);
    EXPECT_EQ(ui().uiLoading.Get(), placed.GetComponent<UILoading>());
    EXPECT_NEAR(ui().uiLoading->currValue, 1.f, 1e-5f);
    // Counts the canvas children that carry a UILoading, adding each comparison as 0 or 1. A
    // second screen loaded beside the placed one would make it 2.
    int loadingScreens = 0;
    for (int i = 0; i < ui().canvas->childCount(); ++i)
        loadingScreens += ui().canvas->GetChild(i)->gameObject().GetComponent<UILoading>() != nullptr;
    EXPECT_EQ(loadingScreens, 1);
}

TEST_F(RealStartUp, EntersTheMenuWithTheBoardReset) {
    ASSERT_TRUE(Boot()) << Log();
    EXPECT_EQ(gm().Lives(), 3);
    EXPECT_FALSE(gm().IsGameplay());
    const pf::Vec3 cam = gm().cam->transform().position();
    EXPECT_NEAR(cam.x, 2.3f, 1e-3f);
    EXPECT_NEAR(cam.y, 2.96f, 1e-3f);
    EXPECT_NEAR(cam.z, -3.4f, 1e-3f);
    EXPECT_FALSE(gm().chooseCharacter->gameObject().activeSelf());
    // activeInHierarchy also needs every parent to be active, which activeSelf on the menu alone
    // would not show.
    EXPECT_TRUE(gm().mainMenu->gameObject().activeInHierarchy());
    // Only the menu shows.
    for (const NamedScreen& s : kLoadOrder)
        EXPECT_EQ((ui().*s.field)->activeSelf(), s.field == &UIManager::mainMenu) << s.name;
    EXPECT_FALSE(ui().tap->gameObject().activeSelf());
    // No record is stored before this boot, so this is the amount a new player sees.
    EXPECT_EQ(ui().uiMenu->money->text, "100");
}

TEST_F(RealStartUp, IgnoresTheBackKeyUntilTheBlockerIsLoaded) {
    ASSERT_TRUE(Load());
    Step();
    PressKey(pf::Key::Escape);
    // Checked after the key's own frame has run, which proves that the blocker was still absent
    // when the press was handled. Otherwise the test would only repeat the blocked case.
    ASSERT_FALSE(ui().raycast);
    ASSERT_TRUE(StepUntil([] { return MenuUp(); }, kBootFrames));
    EXPECT_FALSE(ui().leave->activeSelf());
    EXPECT_EQ(ui().currState, UISTATE::MENU);
}

// --- the state machine ------------------------------------------------------------------------------------

enum Effect { Untouched, Shown, Hidden };

// One row of the switch table: what entering `state` does to each object. The positions in
// `effects` must follow kSwitched, with the tap button last.
struct SwitchCase {
    UISTATE state;
    // loading, mainMenu, gameplay, tutorial, shop, settings, win, lose, leave, chooseCharacter, transition, tap
    std::array<Effect, 12> effects;
    bool resetsClock;  // the time scale is set to 1
};

// One-letter aliases keep the table below in readable columns.
constexpr Effect U = Untouched, S = Shown, H = Hidden;
// The order here gives the columns of SwitchCase::effects, so a change must be made in both. The
// tap button is missing because its manager field refers to a component, not to a game object;
// Objects() appends it as the twelfth.
const std::array<ScreenField, 11> kSwitched{
    &UIManager::loadingScreen, &UIManager::mainMenu,        &UIManager::gameplay,  &UIManager::tutorial,
    &UIManager::shop,          &UIManager::settings,        &UIManager::win,       &UIManager::lose,
    &UIManager::leave,         &UIManager::chooseCharacter, &UIManager::transition};

// The bool is the visibility every object is given before the switch. Both values are needed: from
// hidden, Hidden and Untouched look the same, and from shown, Shown and Untouched do.
class RealStateSwitch : public screens::RealGame,
                        public ::testing::WithParamInterface<std::tuple<SwitchCase, bool>> {
protected:
    std::vector<pf::GameObject*> Objects() {
        std::vector<pf::GameObject*> all;
        for (ScreenField f : kSwitched) all.push_back((ui().*f).Get());
        all.push_back(&ui().tap->gameObject());
        return all;
    }
};

TEST_P(RealStateSwitch, ShowsAndHidesItsScreensThenLiftsTheBlocker) {
    const auto& [c, startShown] = GetParam();
    ASSERT_TRUE(Boot()) << Log();
    // Collected after Boot, since the manager's fields are filled only while the start-up loads
    // the screens.
    const std::vector<pf::GameObject*> objects = Objects();
    for (pf::GameObject* go : objects) go->SetActive(startShown);

    pf::Time::SetTimeScale(0.001f);  // as slow motion leaves it
    ui().UIState(c.state, 0);
    EXPECT_TRUE(Blocked()) << "blocked from the call on";
    ASSERT_TRUE(StepUntilState(c.state, 10));
    for (size_t i = 0; i < objects.size(); ++i) {
        // An untouched object must keep its starting visibility. For MENU from shown, the tutorial
        // (U) stays shown while the shop (H) ends hidden.
        const bool expected = c.effects[i] == Untouched ? startShown : c.effects[i] == Shown;
        EXPECT_EQ(objects[i]->activeSelf(), expected) << objects[i]->name();
    }
    // The states that may follow slow motion put the clock back at once; the others leave it to recover.
    if (c.resetsClock)
        EXPECT_EQ(pf::Time::TimeScale(), 1.f);
    else
        EXPECT_LT(pf::Time::TimeScale(), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    EveryState, RealStateSwitch,
    ::testing::Combine(
        ::testing::Values(
            //                              load main play tuto shop sett win  lose leav choo tran tap
            SwitchCase{UISTATE::MENU, {H, S, H, U, H, H, H, H, H, U, U, H}, false},
            SwitchCase{UISTATE::LEAVE, {U, U, U, U, U, U, U, U, S, U, U, U}, false},
            SwitchCase{UISTATE::INGAME, {U, H, S, U, H, U, H, H, U, H, U, H}, true},
            SwitchCase{UISTATE::SETTINGS, {U, U, U, U, U, S, U, U, U, U, U, U}, false},
            SwitchCase{UISTATE::WIN, {U, U, H, U, U, U, S, H, U, U, U, U}, true},
            SwitchCase{UISTATE::LOSE, {U, U, H, U, U, U, H, S, U, U, U, U}, true},
            SwitchCase{UISTATE::SHOP, {U, H, U, U, S, U, U, U, U, U, U, U}, false},
            SwitchCase{UISTATE::CHOOSECHARACTER, {U, H, U, U, H, U, H, H, U, S, U, U}, true}),
        ::testing::Bool()),
    [](const auto& p) {
        // The suffix keeps the two runs of each state apart, as test names within a suite must be
        // unique.
        return std::string(ToString(std::get<0>(p.param).state)) +
               (std::get<1>(p.param) ? "_FromShown" : "_FromHidden");
    });

class RealStateMachine : public screens::RealGame {};

TEST_F(RealStateMachine, InPlayWithTheHudDisabledStillStartsTheLevel) {
    ASSERT_TRUE(Boot()) << Log();
    // Set before entering play, because the switch reads it when it decides whether the HUD stays
    // visible.
    gm().disableUIGameplay = true;
    ASSERT_TRUE(Enter(UISTATE::INGAME));
    EXPECT_FALSE(ui().gameplay->activeSelf());
    EXPECT_TRUE(gm().IsGameplay()) << "the HUD's EnableUI ran";
}

TEST_F(RealStateMachine, AStateOutsideTheListOnlyRecordsItAndLiftsTheBlocker) {
    ASSERT_TRUE(Boot()) << Log();
    const auto unknown = UISTATE(42);
    ui().UIState(unknown, 0);
    // With no case for the value, the proof that the switch finished is the blocker coming down;
    // the menu shown before must then still be there.
    ASSERT_TRUE(StepUntil([&] { return !Blocked(); }, 10));
    EXPECT_EQ(ui().currState, unknown);
    EXPECT_TRUE(ui().mainMenu->activeSelf());
    EXPECT_FALSE(ui().leave->activeSelf());
}

TEST_F(RealStateMachine, BlocksEveryPressFromTheCallUntilTheDelayedSwitch) {
    ASSERT_TRUE(Boot()) << Log();
    ui().UIState(UISTATE::SETTINGS, 0.5f);
    // Taken before the click, so the two frames the click steps count towards the half second.
    const double asked = pf::Time::UnscaledTime();
    // A press on the shop button while blocked goes nowhere.
    ASSERT_TRUE(Click(ui().uiMenu->shop));
    EXPECT_TRUE(Blocked());
    EXPECT_EQ(ui().currState, UISTATE::MENU);
    ASSERT_TRUE(StepUntil([&] { return !Blocked(); }, 60));
    EXPECT_GE(pf::Time::UnscaledTime() - asked, 0.5 - 1e-4);
    EXPECT_LE(pf::Time::UnscaledTime() - asked, 0.5 + kFrame + 1e-4);
    EXPECT_EQ(ui().currState, UISTATE::SETTINGS);
    EXPECT_TRUE(ui().settings->activeSelf());
    // Another half second, in which a shop press that had merely been postponed would show itself.
    Step(30);
    EXPECT_FALSE(ui().shop->activeSelf());
    EXPECT_EQ(ui().currState, UISTATE::SETTINGS);
}

// A row with `to` equal to `from` says that the key is ignored in that state.
struct BackKeyCase {
    UISTATE from;
    UISTATE to;      // the state once every change has run
    float delay;     // real seconds until it switches
    int vibrations;  // at the press
};

class RealBackKey : public screens::RealGame, public ::testing::WithParamInterface<BackKeyCase> {};

TEST_P(RealBackKey, ActsByTheCurrentStateAndOnlyWhileUnblocked) {
    const BackKeyCase& c = GetParam();
    ASSERT_TRUE(Boot()) << Log();
    // Boot already ends in the menu, so only the other states have to be entered.
    if (c.from != UISTATE::MENU) {
        ASSERT_TRUE(Enter(c.from));
    }
    // The counter keeps running, so presses are judged by the difference from here.
    const uint64_t before = Vibrations();
    PressKey(pf::Key::Escape);
    EXPECT_EQ(Vibrations() - before, uint64_t(c.vibrations));
    // For an ignored key no switch may even be pending: the blocker is down right after the press,
    // and a second later the state is unchanged.
    if (c.to == c.from) {
        EXPECT_FALSE(Blocked());
        Step(60);
        EXPECT_EQ(ui().currState, c.from);
        return;
    }
    // Skipped for a zero delay, where the change may already be complete and a second press would
    // act on the new state.
    if (c.delay > 0) {
        // A second press while the change is pending does nothing.
        EXPECT_TRUE(Blocked());
        PressKey(pf::Key::Escape);
        EXPECT_EQ(Vibrations() - before, uint64_t(c.vibrations));
    }
    // The delay in whole frames plus three to spare: 0.33 s gives 19 + 3 = 22 frames, and no delay
    // gives 3.
    ASSERT_TRUE(StepUntilState(c.to, int(c.delay / kFrame) + 3));
    // One more second, so that a change wrongly queued by the second press would be caught.
    Step(60);
    EXPECT_EQ(ui().currState, c.to);
    EXPECT_EQ(ui().leave->activeSelf(), c.to == UISTATE::LEAVE);
    EXPECT_FALSE(ui().settings->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(EveryState, RealBackKey,
                         ::testing::Values(BackKeyCase{UISTATE::MENU, UISTATE::LEAVE, 0, 1},
                                           BackKeyCase{UISTATE::LEAVE, UISTATE::MENU, 0.33f, 1},
                                           BackKeyCase{UISTATE::SETTINGS, UISTATE::MENU, 0.5f, 1},
                                           BackKeyCase{UISTATE::INGAME, UISTATE::INGAME, 0, 0},
                                           BackKeyCase{UISTATE::WIN, UISTATE::WIN, 0, 0},
                                           BackKeyCase{UISTATE::LOSE, UISTATE::LOSE, 0, 0},
                                           BackKeyCase{UISTATE::SHOP, UISTATE::SHOP, 0, 0},
                                           BackKeyCase{UISTATE::CHOOSECHARACTER, UISTATE::CHOOSECHARACTER, 0,
                                                       0}),
                         [](const auto& p) { return std::string(ToString(p.param.from)); });

TEST_F(RealStateMachine, TheTapButtonCountsSixTapsAndFreesOnTheSeventh) {
    ASSERT_TRUE(Boot()) << Log();
    ASSERT_TRUE(Enter(UISTATE::INGAME));
    PlayerControl& boy = *gm().PlayerControls()[0];
    // Starts the grab directly, without waiting for an enemy to reach him.
    boy.Attacked();
    Step();
    ASSERT_TRUE(ui().tap->gameObject().activeInHierarchy());
    ASSERT_EQ(gm().grab.totalTap(), 0);
    for (int tap = 1; tap <= 6; ++tap) {
        const uint64_t before = Vibrations();
        ASSERT_TRUE(Click(ui().tap));
        EXPECT_EQ(gm().grab.totalTap(), tap);
        EXPECT_EQ(Vibrations() - before, 1u) << "tap " << tap;
        EXPECT_TRUE(gm().grab.timerStart());
        EXPECT_TRUE(gm().grab.playerAttacked());
    }
    // The seventh tap is checked apart from the loop because it frees the character instead of
    // being counted, and it does not vibrate.
    const uint64_t before = Vibrations();
    ASSERT_TRUE(Click(ui().tap));
    EXPECT_EQ(Vibrations(), before);
    EXPECT_FALSE(gm().grab.timerStart());
    EXPECT_FALSE(gm().grab.playerAttacked());
    EXPECT_FALSE(ui().tap->gameObject().activeSelf());
    // The escape's outcome follows the camera's zoom-out: thunder, and one life.
    StepSeconds(1.2f);
    EXPECT_EQ(gm().Lives(), 2);
}

// --- transitions ------------------------------------------------------------------------------------------

class RealTransitions : public screens::RealGame {
protected:
    // Steps with the game clock held at slow motion until the overlay is off; the real seconds it took.
    double RunSlowed(float timeScale) {
        const double start = pf::Time::UnscaledTime();
        // Gives up after 300 frames, five real seconds. An overlay that is not up at the call
        // gives 0 s, which the callers' duration checks reject.
        for (int frame = 0; frame < 300 && ui().transition->activeSelf(); ++frame) {
            // Set again before every step, because entering the choice or play puts the time scale
            // back to 1 and the rest of the transition would run at full speed.
            pf::Time::SetTimeScale(timeScale);
            Step();
        }
        // Not fatal, since gtest's ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_FALSE(ui().transition->activeSelf()) << "the overlay never opened";
        return pf::Time::UnscaledTime() - start;
    }
};

TEST_F(RealTransitions, TheChoiceAndPlayTransitionsKeepTheirRealTimeInSlowMotion) {
    ASSERT_TRUE(Boot()) << Log();
    ui().StartTransitionChooseCharacter();
    const double toChoice = RunSlowed(0.001f);
    // A transition driven by the scaled clock would need 800 real seconds at 0.001, so landing
    // within three frames of 0.8 s shows that it follows real time.
    EXPECT_NEAR(toChoice, 0.8, 3 * kFrame);
    EXPECT_EQ(ui().currState, UISTATE::CHOOSECHARACTER);
    EXPECT_FALSE(gm().mainMenu->gameObject().activeSelf());
    EXPECT_TRUE(gm().chooseCharacter->gameObject().activeSelf());

    ui().StartTransitionPlay();
    const double toPlay = RunSlowed(0.001f);
    EXPECT_NEAR(toPlay, 0.8, 3 * kFrame);
    EXPECT_EQ(ui().currState, UISTATE::INGAME);
    EXPECT_FALSE(gm().chooseCharacter->gameObject().activeSelf());
    EXPECT_TRUE(ui().gameplay->activeSelf());
    EXPECT_TRUE(gm().IsGameplay());
    // The logo is left invisible for the next one.
    EXPECT_FLOAT_EQ(ui().uiTransition->logo->color.a, 0.f);
}

TEST_F(RealTransitions, TheReloadTransitionReloadsTheLevelBehindTheOverlayAndEndsInTheMenu) {
    ASSERT_TRUE(Boot()) << Log();
    ASSERT_TRUE(Enter(UISTATE::INGAME));
    ASSERT_TRUE(gm().IsGameplay());
    // Money and lives are moved off their reset values of 0 and 3, so that the reload leaves a
    // visible trace.
    gm().SetTempMoney(480);
    gm().SetLives(1);
    ui().StartTransition(0, false);
    bool reloadedBeforeMenu = false;
    ASSERT_TRUE(StepUntil(
        [&] {
            // Latches once a frame in the menu state has the values reset while the overlay is
            // still up. A reload that finished only after the overlay opened would leave the flag
            // false.
            if (ui().currState == UISTATE::MENU && !reloadedBeforeMenu)
                reloadedBeforeMenu =
                    gm().TempMoney() == 0 && gm().Lives() == 3 && ui().transition->activeSelf();
            return ui().currState == UISTATE::MENU && !ui().transition->activeSelf();
        },
        120));
    EXPECT_TRUE(reloadedBeforeMenu);
    EXPECT_FALSE(gm().IsGameplay());
    EXPECT_TRUE(ui().mainMenu->activeSelf());
    EXPECT_FALSE(ui().gameplay->activeSelf());
}

TEST_F(RealTransitions, TheReloadTransitionEndsInTheMenuInSlowMotionToo) {
    // Its level reload waits one physics step, and the step's length follows the time scale (0.02 s at
    // full speed), so at the slow-motion floor the step still comes about once a frame.
    ASSERT_TRUE(Boot()) << Log();
    ASSERT_TRUE(Enter(UISTATE::INGAME));
    gm().StartSpecialEffect();  // the slow motion of a grab, held at its floor by the game clock
    // Waits for the slow motion to reach its floor, so the whole transition runs under it. Unlike
    // RunSlowed, nothing here rewrites the time scale; the game's own clock is left in charge.
    ASSERT_TRUE(StepUntil([] { return pf::Time::TimeScale() <= 0.001f; }, 120));
    ui().StartTransition(0, false);
    // No frame runs between the call above and this reading, so the measured time covers the
    // entire transition.
    const double start = pf::Time::UnscaledTime();
    ASSERT_TRUE(StepUntil([&] { return !ui().transition->activeSelf(); }, 300));
    EXPECT_NEAR(pf::Time::UnscaledTime() - start, 0.8, 4 * kFrame);
    EXPECT_EQ(ui().currState, UISTATE::MENU);
    EXPECT_FALSE(gm().IsGameplay());
}

}  // namespace
