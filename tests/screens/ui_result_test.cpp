/*
 * Checks the win and lose screens from entry to the return to the menu: the reward shown, the
 * coins that fly to the money icon and pay it out, and the level loaded afterwards. A test sets
 * money, earnings or level first, then enters the result state, then presses the screen's button
 * and steps frames while watching money, sounds or objects. The order matters, because entering a
 * loss overwrites the earnings and both entering and the watched press clear the recorded sounds.
 * Times are taken from the unscaled clock, with a few frames of tolerance.
 */
#include "screens/ui_result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/audio_manager.h"
#include "core/game_manager.h"
#include "core/skins.h"
#include "enemies/enemy_spawner.h"
#include "platform/audio.h"
#include "platform/audio_source.h"
#include "platform/random.h"
#include "platform/tween.h"
#include "screens/ui_lose.h"
#include "screens/ui_win.h"
#include "screens2_fixture.h"

namespace {

using pf::RecordingAudioOutput;
using screens::At;

class Results : public screens::Screens2Test {
protected:
    // Preload runs as a coroutine, so frames are stepped until the four clips these tests rely on
    // have arrived, for at most 600 frames. If they don't, the fatal failure here keeps the test
    // body from running.
    void SetUp() override {
        Screens2Test::SetUp();
        AudioManager& audio = *AudioManager::Instance();
        audio.StartCoroutine(audio.Preload());
        ASSERT_TRUE(engine.StepUntil(
            [&] {
                return audio.audioSourceSFX && audio.SFXClip[size_t(SFX::ACCEPT)] &&
                       audio.SFXClip[size_t(SFX::COIN)] && audio.SFXClip[size_t(SFX::WIN)] &&
                       audio.SFXClip[size_t(SFX::LOSE)];
            },
            600));
        mixer = pf::AudioSystem::Current().recording();
        // A fixed seed makes the random draws repeat from run to run.
        pf::Random::InitState(7);
    }
    void Enter(UISTATE state) {
        // Cleared before the state is asked for, so the screen's own entry sound is still there to
        // count afterwards.
        mixer->Clear();
        ui->UIState(state, 0);
        ASSERT_TRUE(StepUntilState(state));
        Step();  // the screen's first frame: its button's listener
    }
    // Counts one-shot plays of the clip since the mixer was last cleared; events of other kinds
    // are ignored.
    int Count(const std::string& clip) {
        int n = 0;
        for (const auto& e : mixer->Events())
            n += e.kind == RecordingAudioOutput::Kind::OneShot && e.clip == clip;
        return n;
    }
    // Presses the result button and records the money after every frame until the screen has left.
    std::vector<int> PressAndWatchTheMoney() {
        // Drops the entry sound too, so a test that counts it must do so before calling this.
        mixer->Clear();
        Press(At::kResultButton);
        std::vector<int> steps;
        int last = board.gm->Money();
        // 120 frames are about two seconds, enough for the last landing at 1.1 s. Only changes are
        // recorded, so a coin that pays nothing leaves no entry.
        for (int frame = 0; frame < 120; ++frame) {
            Step();
            if (board.gm->Money() != last) {
                last = board.gm->Money();
                steps.push_back(last);
            }
        }
        return steps;
    }
    GameManager& gm() { return *board.gm; }
    RecordingAudioOutput* mixer = nullptr;
};

// Six coins share 840, so each pays 840 / 6 = 140 and the money climbs from 100 to 940.
TEST_F(Results, AWinWithSevenKillsShowsItsEarningsAndPays140PerCoin) {
    gm().SetMoney(100);
    gm().SetTempMoney(840);
    Enter(UISTATE::WIN);
    EXPECT_EQ(Count("Win"), 1);
    EXPECT_EQ(win->reward->text, "<sprite=3> 840");
    EXPECT_EQ(win->playerCoin->text, "100");

    // The device's count keeps running, so only the difference across the press means anything:
    // one for the press plus six coins makes seven.
    const uint64_t vibrations = Vibrations();
    const std::vector<int> steps = PressAndWatchTheMoney();
    EXPECT_EQ(steps, (std::vector<int>{240, 380, 520, 660, 800, 940}));
    EXPECT_EQ(win->temp, 140);
    EXPECT_EQ(win->tempTotalCoin, 940);
    EXPECT_EQ(win->playerCoin->text, "940");
    EXPECT_EQ(Count("Coin"), 6);
    EXPECT_EQ(Vibrations(), vibrations + 7) << "the press and each landed coin";
    EXPECT_EQ(UserData::Load().money, 940) << "stored";
}

TEST_F(Results, ALossAlwaysPaysTenFiveCoinsOfOneAndTheSixthSettlingFive) {
    gm().SetMoney(50);
    gm().SetTempMoney(600);  // five kills, whatever they earned
    Enter(UISTATE::LOSE);
    EXPECT_EQ(Count("Lose"), 1);
    // The 600 set above is gone once the screen is entered. 10 / 6 is 1 in whole numbers, so five
    // coins bring 50 to 55 and the sixth adds the remaining 5 to reach 60.
    EXPECT_EQ(gm().TempMoney(), 10);
    EXPECT_EQ(lose->reward->text, "<sprite=3> 10");
    EXPECT_EQ(PressAndWatchTheMoney(), (std::vector<int>{51, 52, 53, 54, 55, 60}));
    EXPECT_EQ(lose->temp, 1);
    EXPECT_EQ(Count("Coin"), 6);
}

TEST_F(Results, AWinWithoutKillsPaysNothingButStillRingsSixCoins) {
    gm().SetMoney(321);
    gm().SetTempMoney(0);
    Enter(UISTATE::WIN);
    EXPECT_EQ(win->reward->text, "<sprite=3> 0");
    EXPECT_TRUE(PressAndWatchTheMoney().empty());
    EXPECT_EQ(gm().Money(), 321);
    EXPECT_EQ(Count("Coin"), 6);
}

TEST_F(Results, CoinsBurstFromTheMiddleAndLandOnTheMoneyIconInTurn) {
    gm().SetTempMoney(600);
    Enter(UISTATE::WIN);
    Press(At::kResultButton);
    const double pressed = engine.clock.unscaledTime;  // the click came on the lift, in the last frame
    const pf::Vec3 icon = win->coinObj->transform().position();
    for (const auto& coin : win->getCoin) EXPECT_TRUE(coin->gameObject().activeSelf());
    // Landings at 0.6, 0.7, ... 1.1 s after the press, in index order, each hiding its coin.
    double previous = pressed;
    for (int i = 0; i < UIResult::kCoins; ++i) {
        ASSERT_TRUE(
            engine.StepUntil([&] { return !win->getCoin[size_t(i)]->gameObject().activeSelf(); }, 90));
        const double landed = engine.clock.unscaledTime;
        // Each gap is measured from the previous landing, the first from the press. The 2.5 / 60
        // allowance is two and a half frames, since a landing is only noticed at the end of a
        // frame.
        EXPECT_NEAR(landed - previous, i == 0 ? 0.6 : 0.1, 2.5 / 60) << "coin " << i;
        previous = landed;
        const pf::Vec3 at = win->getCoin[size_t(i)]->transform().position();
        EXPECT_NEAR(at.x, icon.x, 0.5f);
        EXPECT_NEAR(at.y, icon.y, 0.5f);
        if (i + 1 < UIResult::kCoins) {
            EXPECT_TRUE(win->getCoin[size_t(i + 1)]->gameObject().activeSelf()) << "the next is still flying";
        }
    }
    // Measured over the whole run, 0.6 + 5 * 0.1 = 1.1, so small errors that pass gap by gap can't
    // add up unnoticed.
    EXPECT_NEAR(previous - pressed, 1.1, 2.5 / 60) << "the last lands 1.1 s after the press";
}

TEST_F(Results, TheBurstStaysWithinItsBox) {
    gm().SetTempMoney(600);
    Enter(UISTATE::WIN);
    const pf::Vec3 centre = win->transform().position();
    Press(At::kResultButton);
    StepSeconds(0.25f);  // the burst is over, the flight not begun
    for (const auto& coin : win->getCoin) {
        const pf::Vec3 d = coin->transform().position() - centre;
        // Offsets are taken from the screen's centre; the lower edges belong to the box and the
        // upper ones don't.
        EXPECT_GE(d.x, -80);
        EXPECT_LT(d.x, 80);
        EXPECT_GE(d.y, -120);
        EXPECT_LT(d.y, 120);
    }
}

TEST_F(Results, ThePressBlocksEveryFurtherPressSoTheScreenPaysOnce) {
    gm().SetMoney(0);
    gm().SetTempMoney(120);
    Enter(UISTATE::LOSE);
    Press(At::kResultButton);
    EXPECT_TRUE(ui->raycast->activeSelf());
    // These land on the raised blocker. Were either to count, the money would pass 10 or more than
    // six coins would ring.
    Press(At::kResultButton);
    Press(At::kResultButton);
    // The overlay comes up about 1.0 s after the press, before the last coin lands at 1.1 s, so
    // the total is checked only once the menu is in.
    ASSERT_TRUE(StepUntilState(UISTATE::MENU, 3));
    EXPECT_EQ(gm().Money(), 10);
    EXPECT_EQ(Count("Coin"), 6);
}

TEST_F(Results, ALossReturnsToTheMenuOneSecondLaterAndReplaysTheSameLevel) {
    gm().SetLevel(7);
    gm().SelectStage(7);
    gm().SetTempMoney(0);
    Enter(UISTATE::LOSE);
    Press(At::kResultButton);
    const double pressed = engine.clock.unscaledTime;
    ASSERT_TRUE(engine.StepUntil([&] { return ui->transition->activeSelf(); }, 90));
    EXPECT_NEAR(engine.clock.unscaledTime - pressed, 1.0, 2.0 / 60);
    ASSERT_TRUE(StepUntilState(UISTATE::MENU));
    EXPECT_EQ(gm().Level(), 7);
    EXPECT_TRUE(board.stages[1]->gameObject().activeSelf());
    EXPECT_TRUE(board.stages[1]->stageEnv[2]->activeSelf());
    // The spawn total tells which stage configuration was loaded: 107 for level 7, 106 for level 6
    // and 100 for the first.
    EXPECT_EQ(EnemySpawner::Instance()->totalEnemyToSpawn, 107);
    EXPECT_FALSE(ui->lose->activeSelf());
    EXPECT_EQ(gm().lives, 3) << "the level was reloaded";
}

TEST_F(Results, AfterWinningLevelFiveTheNextLevelPlaysTheSecondEnvironment) {
    GameManager& g = gm();
    g.SetLevel(5);
    g.SelectStage(5);
    ui->UIState(UISTATE::INGAME, 0);
    ASSERT_TRUE(StepUntilState(UISTATE::INGAME));
    ASSERT_TRUE(g.IsGameplay());
    // The win goes through the real end of a game here instead of Enter, because the level advance
    // is part of what is tested.
    g.FinishGame(true);
    ASSERT_TRUE(StepUntilState(UISTATE::WIN, 4));
    // Waits out the one-second delay before the advance, so that the reload after the press picks
    // level 6 and not 5.
    StepSeconds(1.1f);
    ASSERT_EQ(g.Level(), 6) << "a win advances the level a second after the screen shows";

    Press(At::kResultButton);
    ASSERT_TRUE(StepUntilState(UISTATE::MENU, 3));
    EXPECT_FALSE(board.stages[0]->gameObject().activeSelf());
    EXPECT_TRUE(board.stages[1]->gameObject().activeSelf());
    for (int i = 0; i < board::kStageObjects; ++i)
        EXPECT_EQ(board.stages[1]->stageEnv[size_t(i)]->activeSelf(), i == 1) << "stage object " << i;
    EXPECT_EQ(EnemySpawner::Instance()->totalEnemyToSpawn, 106) << "stage configuration 6";
    EXPECT_TRUE(board.mainMenu->obstacle[1]->activeSelf()) << "the menu backdrop follows";
    EXPECT_FALSE(g.IsGameplay());
}

TEST_F(Results, AfterWinningLevelTwentyFourTheConfigurationWrapsToTheFirst) {
    GameManager& g = gm();
    // Set directly to the value a win on level 24 leaves behind, without playing it. The reload
    // then wraps to the first configuration, stage 0 with its object 0.
    g.SetLevel(25);
    Enter(UISTATE::WIN);
    Press(At::kResultButton);
    ASSERT_TRUE(StepUntilState(UISTATE::MENU, 3));
    EXPECT_EQ(EnemySpawner::Instance()->totalEnemyToSpawn, 100);
    EXPECT_TRUE(board.stages[0]->gameObject().activeSelf());
    EXPECT_TRUE(board.stages[0]->stageEnv[0]->activeSelf());
}

TEST_F(Results, TheLoseScreensContinueDoesWhatRetryDoes) {
    gm().SetMoney(0);
    Enter(UISTATE::LOSE);
    // Called directly, because the fixture wires this screen's only button to retry.
    lose->Continue();
    ASSERT_TRUE(StepUntilState(UISTATE::MENU, 3));
    EXPECT_EQ(gm().Money(), 10);
}

}  // namespace
