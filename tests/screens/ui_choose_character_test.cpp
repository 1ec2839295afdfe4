/*
 * Checks choosing between the two figures, mostly through pointer presses, by reading the game
 * manager's player, the figures' positions and their tweens. The fixture enters the screen through
 * the screen manager and then steps on, because a tap finds a figure by its collider. A tap
 * changes the player at once, while the figures take a second to trade places, so tests that look
 * at places wait for the tweens. The later tests leave the screen manager out and call the
 * sceneries directly, for the obstacle set each level shows and for the pose the menu figures
 * take.
 */
#include "screens/ui_choose_character.h"

#include <gtest/gtest.h>

#include <string>

#include "characters/player_control.h"
#include "core/game_manager.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "screens/main_menu.h"
#include "screens2_fixture.h"

namespace {

// Indices into the scenery's dummy list. Tapping index 0 selects PLAYER_1 and tapping index 1
// selects PLAYER_2.
constexpr int kBoy = 0;
constexpr int kGirl = 1;

class Choice : public screens::Screens2Test {
protected:
    void SetUp() override {
        // The base set-up has to come first, since it provides the board and ui used below. Even
        // with a delay of 0 the state changes on a later frame, hence the wait.
        Screens2Test::SetUp();
        ui->UIState(UISTATE::CHOOSECHARACTER, 0);
        ASSERT_TRUE(StepUntilState(UISTATE::CHOOSECHARACTER));
        Step(2);  // the screen's first frame, and a physics step that places the figures' colliders
    }
    pf::Transform& Figure(int who) { return board.chooseCharacter->dummy[size_t(who)]->transform(); }
    // A press and lift at `at`; the choice acts on the press.
    void Tap(pf::Vec2 at) { Press(at); }
    // A swap moves both figures, so either tween counts as movement; false means both have
    // settled.
    bool AnyFigureMoving() {
        return pf::Tweens::IsTweening(Figure(kBoy)) || pf::Tweens::IsTweening(Figure(kGirl));
    }
};

// Compares axis by axis within a thousandth of a unit, since tweened positions need not end on the
// exact float. The label names the figure in a failure.
void ExpectNear(pf::Vec3 actual, pf::Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

TEST_F(Choice, EnteringShowsTheSceneryPosesTheFiguresAndTheBoyStartsChosenInFront) {
    EXPECT_TRUE(board.chooseCharacter->gameObject().activeSelf());
    EXPECT_EQ(board.chooseCharacter->dummy[0]->currentState(), "IdlePose");
    EXPECT_EQ(board.chooseCharacter->dummy[1]->currentState(), "IdlePose");
    EXPECT_EQ(board.gm->player, Enums::PLAYER_1);
    ExpectNear(Figure(kBoy).position(), choose->frontPos, "boy");
    ExpectNear(Figure(kGirl).position(), choose->femalePos, "girl");
}

TEST_F(Choice, TappingTheGirlChoosesHerAndSwapsThePlacesInOneSecond) {
    // The player is checked straight after the tap, so the choice is shown not to wait for the
    // swap. The two later samples fall just past 0.5 s and 1.05 s, on either side of the
    // one-second end.
    Tap(FigureOnScreen(kGirl));
    EXPECT_EQ(board.gm->player, Enums::PLAYER_2);
    StepSeconds(0.5f);
    EXPECT_TRUE(AnyFigureMoving());
    StepSeconds(0.55f);
    EXPECT_FALSE(AnyFigureMoving());
    ExpectNear(Figure(kBoy).position(), choose->malePos, "boy");
    ExpectNear(Figure(kGirl).position(), choose->frontPos, "girl");

    // And back: the boy in front, the girl to her own side.
    Tap(FigureOnScreen(kBoy));
    EXPECT_EQ(board.gm->player, Enums::PLAYER_1);
    StepSeconds(1.05f);
    ExpectNear(Figure(kBoy).position(), choose->frontPos, "boy");
    ExpectNear(Figure(kGirl).position(), choose->femalePos, "girl");
}

TEST_F(Choice, TappingTheChosenOneDoesNothing) {
    // The count is a running total, so only its difference from a value read just before the tap
    // means anything.
    const uint64_t vibrations = Vibrations();
    Tap(FigureOnScreen(kBoy));
    EXPECT_EQ(board.gm->player, Enums::PLAYER_1);
    EXPECT_FALSE(AnyFigureMoving());
    ExpectNear(Figure(kBoy).position(), choose->frontPos, "boy");
    EXPECT_EQ(Vibrations(), vibrations) << "a choice makes no click";
}

TEST_F(Choice, TappingEmptySpaceOrOtherSceneryChangesNothing) {
    Tap({540, 1700});  // sky above the figures
    EXPECT_EQ(board.gm->player, Enums::PLAYER_1);
    EXPECT_FALSE(AnyFigureMoving());

    // A collider on the scenery without a figure's tag, right in front of the girl.
    pf::GameObject& crate = pf::Scene::Current().CreateObject("Crate", &board.chooseCharacter->transform());
    // The crate sits 0.9 up and 1.5 along z from the girl, which puts it in the way of a tap aimed
    // at her. The tap must stop at this collider and not pick the girl behind it.
    crate.transform().SetPosition(Figure(kGirl).position() + pf::Vec3(0, 0.9f, 1.5f));
    crate.AddComponent<pf::BoxCollider>();
    // New colliders need a physics step before a tap can hit them.
    Step(2);
    Tap(FigureOnScreen(kGirl));
    EXPECT_EQ(board.gm->player, Enums::PLAYER_1);
    EXPECT_FALSE(AnyFigureMoving());
}

TEST_F(Choice, PlayStartsTheLevelWithTheChosenOneSteered) {
    Tap(FigureOnScreen(kGirl));
    // Read after the tap on the girl, so that the single extra vibration belongs to the play
    // button. Play is pressed while the swap is still running, which shows that the choice counts
    // before the figures arrive.
    const uint64_t vibrations = Vibrations();
    Press(screens::At::kChoosePlay);
    EXPECT_EQ(Vibrations(), vibrations + 1);
    ASSERT_TRUE(StepUntilState(UISTATE::INGAME));
    EXPECT_FALSE(board.girl().agent->enabled()) << "the girl runs by the stick";
    EXPECT_TRUE(board.boy().agent->enabled()) << "the boy walks by himself";
    EXPECT_FALSE(board.chooseCharacter->gameObject().activeSelf());
    EXPECT_TRUE(board.gm->IsGameplay());
}

TEST_F(Choice, TheChoiceAndThePlacesLastBetweenVisits) {
    Tap(FigureOnScreen(kGirl));
    // Lets the one-second swap finish before leaving, so the place checked on return is a settled
    // one.
    StepSeconds(1.05f);
    ui->UIState(UISTATE::MENU, 0);
    ASSERT_TRUE(StepUntilState(UISTATE::MENU));
    ui->UIState(UISTATE::CHOOSECHARACTER, 0);
    ASSERT_TRUE(StepUntilState(UISTATE::CHOOSECHARACTER));
    EXPECT_EQ(board.gm->player, Enums::PLAYER_2);
    ExpectNear(Figure(kGirl).position(), choose->frontPos, "girl");
}

// --- the sceneries' obstacle sets --------------------------------------------------------------------------

struct ObstacleCase {
    // Set on the game manager before both sceneries are refreshed.
    int level;
    int shown;  // the set shown
};

// Needs only the board: SetHomeObstacle is called directly on both sceneries, without the screen
// manager.
class Obstacles : public board::BoardTest, public ::testing::WithParamInterface<ObstacleCase> {};

TEST_P(Obstacles, FollowTheLevelsEnvironmentInBothSceneries) {
    const ObstacleCase& c = GetParam();
    board.gm->SetLevel(c.level);
    board.mainMenu->SetHomeObstacle();
    board.chooseCharacter->SetHomeObstacle();
    // Checks both sets, so one must be on and the other off. Level 6, for example, expects set 0
    // hidden and set 1 shown.
    for (int set = 0; set < 2; ++set) {
        EXPECT_EQ(board.mainMenu->obstacle[size_t(set)]->activeSelf(), set == c.shown) << "menu set " << set;
        EXPECT_EQ(board.chooseCharacter->obstacle[size_t(set)]->activeSelf(), set == c.shown)
            << "choice set " << set;
    }
}

// The cases sit on both sides of each change: 5 and 6, 9 and 10, 15 and 16. Level 10 returns to
// set 0, so the choice is not a single threshold.
INSTANTIATE_TEST_SUITE_P(Levels, Obstacles,
                         ::testing::Values(ObstacleCase{0, 0}, ObstacleCase{1, 0}, ObstacleCase{5, 0},
                                           ObstacleCase{6, 1}, ObstacleCase{9, 1}, ObstacleCase{10, 0},
                                           ObstacleCase{15, 0}, ObstacleCase{16, 1}, ObstacleCase{49, 1}),
                         [](const auto& p) { return "Level" + std::to_string(p.param.level); });

TEST(ObstaclesWithoutTwoSets, SwitchNothingAndDoNotFail) {
    pf::Engine engine;
    pf::Prefs::Use(nullptr);
    GameManager::Instance();
    pf::GameObject& go = engine.scene.CreateObject("Menu");
    MainMenu& menu = go.AddComponent<MainMenu>();
    pf::GameObject& only = engine.scene.CreateObject("Only", &go.transform());
    // One entry is less than the two sets a switch needs, so the lone obstacle must stay as it is.
    menu.obstacle.push_back(&only);
    menu.SetHomeObstacle();
    EXPECT_TRUE(only.activeSelf());
    menu.SetDummy();  // no figures: nothing to pose
    pf::Prefs::Use(nullptr);
}

TEST(MenuScenery, TheFiguresPoseWheneverTheBackdropShows) {
    pf::Engine engine;
    pf::GameObject& go = engine.scene.CreateObject("Menu");
    MainMenu& menu = go.AddComponent<MainMenu>();
    pf::GameObject& figure = engine.scene.CreateObject("Figure", &go.transform());
    pf::Animator& a = figure.AddComponent<pf::Animator>();
    menu.dummy.push_back(&a);
    // The component was added while its figure list was still empty. Switching the object off and
    // on makes it show again with the figure in place, and the pose is applied inside that call,
    // without a frame.
    go.SetActive(false);
    go.SetActive(true);
    EXPECT_EQ(a.currentState(), "IdlePose");
    const int plays = a.playCount();
    go.SetActive(false);
    go.SetActive(true);
    // Exactly one more play shows that the pose is started again on each showing, even though the
    // animator is already in that state.
    EXPECT_EQ(a.playCount(), plays + 1);
}

}  // namespace
