// Being grabbed: the slow tap window, breaking free with seven taps and the thunder, being knocked free
// when the window runs out, and what the lost life does on the last one.
#include <gtest/gtest.h>

#include "characters/laser.h"
#include "characters/player_control.h"
#include "common/board_fixture.h"
#include "helpers.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"

namespace {

// Plays a grab from the enemy's attack to its outcome and checks the state that the game manager's
// grab, the boy, the enemies and the tap prompt share. SetUp builds just enough of the screen
// manager to take taps. A test then sets the enemy counts, places enemies around the boy, waits
// for the tap window, and either taps or lets the frames run out. Closing the window and settling
// the grab lie about a second apart, so the checks come in two steps. The last-life cases follow
// the same path with one life and nobody left to spawn.
class GrabTest : public board::BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        PlayWithTheGirlHeld();
        // The screen manager only for its tap handling and the tap prompt: switched off, it never boots
        // the screens.
        pf::Scene& scene = pf::Scene::Current();
        pf::GameObject& host = scene.CreateObjectForConstruction("UIManager");
        UIManager& manager = host.AddComponent<UIManager>();
        pf::GameObject& button = scene.CreateObjectForConstruction("Tap", &host.transform());
        manager.tap = &button.AddComponent<pf::Button>();
        // Starts hidden, so a visible prompt later proves that the grab brought it up.
        button.SetActive(false);
        // Awakened last, when the prompt is already assigned and hidden, so nothing the manager
        // does on waking finds it missing.
        scene.Awaken(host);
        manager.SetEnabled(false);
        ui = &manager;
    }

    // The enemy grabs the boy; answers once the tap window is open.
    void Grab(Enemy& e) {
        PlayerControl& boy = board.boy();
        e.Attack(&boy.gameObject(), &boy);
        // A failed assertion returns from Grab alone; the calling test still runs on to its own
        // checks.
        ASSERT_TRUE(board.gm->grab.isAttacked());
        ASSERT_TRUE(engine.StepUntil([&] { return board.gm->grab.timerStart(); }, 60));
    }
    // Every tap gets its own frame, so n taps also use up n frames of the 150-frame window.
    void Taps(int n) {
        for (int i = 0; i < n; ++i) {
            ui->Tap();
            Step();
        }
    }
    pf::Vec3 NearBoy(pf::Vec3 offset) const { return board.boy().transform().position() + offset; }

    pf::Ref<UIManager> ui;
};

TEST_F(GrabTest, AGrabSlowsTheGameOpensTheTapWindowAndSwoopsTheCameraInRealTime) {
    chars::StageState(1, 5);
    Enemy& grabber = chars::MakeEnemy(NearBoy({0, 0, 1}));
    // Switched on by hand, so that UpdateSaver being true after the grab shows the grab turned the
    // beam off.
    board.boy().laserScript->EnableLaser();
    Grab(grabber);
    EXPECT_EQ(board.gm->grab.playerAttacked(), pf::Ref<PlayerControl>(&board.boy()));
    EXPECT_EQ(board.gm->grab.timeRemaining(), 150);
    EXPECT_EQ(board.gm->grab.totalTap(), 0);
    EXPECT_TRUE(ui->tap->gameObject().activeSelf());
    EXPECT_EQ(board.boy().anim->currentState(), "Scared");
    EXPECT_TRUE(board.boy().laserScript->UpdateSaver);
    EXPECT_TRUE(board.gm->isSlow);

    const pf::Vec3 mark = board.boy().dummy->transform().position();
    StepSeconds(1.6f);
    // At this scale 1.6 real seconds are under two thousandths of a second of game time, so a
    // camera that has arrived must be moving in real time.
    EXPECT_NEAR(pf::Time::TimeScale(), 0.001f, 1e-6f);
    const pf::Vec3 cam = board.cam->transform().position();
    EXPECT_NEAR(cam.x, mark.x, 1e-3f);
    EXPECT_NEAR(cam.y, mark.y + 5, 1e-3f);
    EXPECT_NEAR(cam.z, mark.z + 3, 1e-3f);
    EXPECT_TRUE(board.gm->grab.timerStart());
}

TEST_F(GrabTest, SixTapsDoNotFreeTheSeventhCallsTheThunderWhichStillCostsALife) {
    // Three alive matches the three enemies below, and five left to spawn keeps their deaths from
    // ending the level.
    chars::StageState(3, 5);
    Enemy& grabber = chars::MakeEnemy(NearBoy({0, 0, 1}), "Grabber");
    // With a box half-depth of 0.3 its nearest face is 2.2 away, so together with Far the test
    // places the thunder's reach between 2.2 and 3.3.
    Enemy& near = chars::MakeEnemy(NearBoy({0, 0, -2.5f}), "Near");
    Enemy& far = chars::MakeEnemy(NearBoy({0, 0, -3.6f}), "Far");  // its nearest face 3.3 away
    Grab(grabber);

    Taps(6);
    EXPECT_TRUE(board.gm->grab.timerStart());
    EXPECT_TRUE(board.gm->grab.isAttacked());
    EXPECT_EQ(board.gm->grab.totalTap(), 6);

    Taps(1);
    // The seventh tap closes the window, lets go of the boy and hides the prompt at once, while
    // the kills and the lost life are still to come.
    EXPECT_FALSE(board.gm->grab.timerStart());
    EXPECT_FALSE(board.gm->grab.playerAttacked());
    EXPECT_FALSE(ui->tap->gameObject().activeSelf());
    // The outcome waits for the camera's second of zoom-out.
    EXPECT_TRUE(board.gm->grab.isAttacked());
    EXPECT_FALSE(near.isDeath);
    EXPECT_EQ(board.gm->lives, 3);

    StepSeconds(1.1f);
    EXPECT_FALSE(board.gm->grab.isAttacked());
    EXPECT_FALSE(board.gm->isSlow);
    EXPECT_TRUE(grabber.isDeath);
    EXPECT_TRUE(near.isDeath);
    EXPECT_FALSE(far.isDeath);
    EXPECT_EQ(board.gm->lives, 2);
    // Unlike a window that runs out, breaking free gives no invulnerability.
    EXPECT_FALSE(board.boy().isInvul);
    EXPECT_TRUE(board.gm->IsGameplay());
    EXPECT_FALSE(board.boy().laserScript->UpdateSaver);
}

TEST_F(GrabTest, AnEscapeBeforeTheSwoopLandsStillBringsTheCameraBackForGood) {
    chars::StageState(5, 5);
    Enemy& grabber = chars::MakeEnemy(NearBoy({0, 0, 1}));
    Grab(grabber);
    Taps(7);  // seven frames: the 1.5 s swoop has barely begun
    StepSeconds(1.1f);
    EXPECT_FALSE(board.gm->grab.isAttacked());
    StepSeconds(1.f);  // past the end the swoop would have had
    const pf::Vec3 cam = board.cam->transform().position();
    // The camera's place after the zoom-out. A swoop left running would have pulled it back to the
    // boy by now.
    EXPECT_NEAR(cam.x, 0, 1e-3f);
    EXPECT_NEAR(cam.y, 24.7f, 1e-3f);
    EXPECT_NEAR(cam.z, 9.8f, 1e-3f);
}

TEST_F(GrabTest, WithoutTapsTheWindowClosesAfter150FramesAndOnlyTheGrabbedOneTurnsInvulnerable) {
    chars::StageState(1, 5);
    Enemy& grabber = chars::MakeEnemy(NearBoy({0, 0, 1}));
    Grab(grabber);

    // Grab stops on the frame that opens the window with 150 on the counter, so 150 steps still
    // leave it open and the 151st closes it.
    Step(150);
    EXPECT_TRUE(board.gm->grab.timerStart());
    Step();
    EXPECT_FALSE(board.gm->grab.timerStart());
    EXPECT_TRUE(board.gm->grab.isAttacked());

    StepSeconds(1.05f);
    EXPECT_FALSE(board.gm->grab.isAttacked());
    EXPECT_FALSE(board.gm->grab.playerAttacked());
    EXPECT_TRUE(board.boy().isInvul);
    // The countdown starts at 2 and the wait is barely longer than the zoom-out, so less than a
    // tenth may be gone.
    EXPECT_GT(board.boy().timeRemaining, 1.9f);
    EXPECT_FALSE(board.girl().isInvul);
    EXPECT_EQ(board.gm->lives, 2);
    // No thunder falls when the window runs out, so the grabber lives.
    EXPECT_FALSE(grabber.isDeath);
    EXPECT_EQ(board.boy().anim->currentState(), "Walk");

    // Two seconds of game time, with the time scale climbing back from 0.05.
    StepSeconds(2.5f);
    EXPECT_FALSE(board.boy().isInvul);
}

TEST_F(GrabTest, AnInvulnerableCharacterCannotBeGrabbed) {
    chars::StageState(1, 5);
    Enemy& grabber = chars::MakeEnemy(NearBoy({0, 0, 1}));
    board.boy().StartInvul();
    grabber.Attack(&board.boy().gameObject(), &board.boy());
    // Checked without a step: the attack is turned down in the call itself.
    EXPECT_FALSE(board.gm->grab.isAttacked());
}

struct LastLifeCase {
    const char* what;
    float grabberDistance;
    bool wins;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description instead of
// its raw bytes.
void PrintTo(const LastLifeCase& c, std::ostream* os) {
    *os << c.what;
}

class LastLifeTest : public GrabTest, public ::testing::WithParamInterface<LastLifeCase> {};

TEST_P(LastLifeTest, ABreakFreeOnTheLastLifeWinsOnlyIfItsThunderClearsTheStage) {
    const LastLifeCase& c = GetParam();
    board.gm->lives = 1;
    chars::StageState(1, 0);  // the grabber is the stage's last enemy
    Enemy& grabber = chars::MakeEnemy(NearBoy({0, 0, c.grabberDistance}));
    Grab(grabber);
    Taps(7);
    StepSeconds(1.1f);
    // The life is spent in both cases, so the grabber's death alone separates winning from losing.
    // At distance 1 it dies and the stage is empty; at 3.6 its nearest face is 3.3 away and it
    // survives.
    EXPECT_EQ(board.gm->lives, 0);
    EXPECT_EQ(grabber.isDeath, c.wins);
    EXPECT_EQ(board.gm->isWin, c.wins);
    EXPECT_FALSE(board.gm->IsGameplay());
    EXPECT_EQ(board.boy().anim->currentState(), c.wins ? "Winning" : "Lose");
}

// GoogleTest needs unique test names, which holds here with one winning and one losing case.
INSTANTIATE_TEST_SUITE_P(Thunder, LastLifeTest,
                         ::testing::Values(LastLifeCase{"kills the last enemy", 1, true},
                                           LastLifeCase{"misses the last enemy", 3.6f, false}),
                         [](const auto& p) { return p.param.wins ? "Wins" : "Loses"; });

}  // namespace
