// The spawner: the stage's pace, the alive threshold, the three choices, kills and the win, pick-ups.
#include "enemies/enemy_spawner.h"

#include <gtest/gtest.h>

#include "characters/player_control.h"
#include "content/resource_manager.h"
#include "enemies/stage_config.h"
#include "enemy_board.h"
#include "platform/ui.h"
#include "screens/ui_gameplay.h"
#include "screens/ui_manager.h"

namespace {

using enemy_board::Board;

// InitStage with a stage whose entries are pooled kinds; the templates' saved kinds come out as EnemyTypes.
void Init(Board& b, const StageConfig& stage, std::vector<int> kinds = {0}) {
    // The stage is copied into a shared object, so a caller may pass a temporary.
    b.spawner->InitStage(std::make_shared<const StageConfig>(stage));
    // Has to come after InitStage, which sets its own list; this one replaces it.
    b.spawner->EnemyTypes = std::move(kinds);
}

// Begins play in the order the spawner needs. Gameplay is switched on first because the routine
// ends when the level is not being played, and the count is cleared before the start call, which
// already makes the first spawn.
void StartLevel(Board& b) {
    b.gm->SetIsGameplay(true);
    b.spawner->totalCurrentSpawn = 0;
    b.spawner->StartSpawnEnemies();
}

TEST(EnemySpawner, TheDefaultStageSpawnsAtOnceThenEveryThreeSecondsUpToSixAlive) {
    Board b;
    Init(b, StageConfig{});
    EXPECT_EQ(b.spawner->totalEnemyToSpawn, 10);
    EXPECT_EQ(b.spawner->numberOfEnemiesToSpawn, 5);
    EXPECT_EQ(b.spawner->wait, 3.f);
    StartLevel(b);
    EXPECT_EQ(b.spawner->spawnedEnemies, 1);  // inside the start call
    EXPECT_EQ(b.AliveEnemies().size(), 1u);

    // Stops just short of the three-second interval, then steps just past it, to pin down when the
    // second spawn comes.
    b.Run(2.9f);
    EXPECT_EQ(b.spawner->spawnedEnemies, 1);
    b.Run(0.2f);
    EXPECT_EQ(b.spawner->spawnedEnemies, 2);
    // The clock stands at 3.1 seconds, so these checks fall at 6.1, 9.1, 12.1 and 15.1, each just
    // after a spawn.
    for (int step = 3; step <= 6; ++step) {
        b.Run(3.f);
        EXPECT_EQ(b.spawner->spawnedEnemies, step);
    }
    // Nobody is killing: six alive is the ceiling (the threshold lets one more through).
    b.Run(9.f);
    // The threshold is 5. With five alive a spawn still goes ahead and makes six; with six alive
    // the next three intervals add nothing.
    EXPECT_EQ(b.spawner->spawnedEnemies, 6);
    EXPECT_EQ(b.spawner->totalCurrentSpawn, 6);
    EXPECT_EQ(b.AliveEnemies().size(), 6u);
}

TEST(EnemySpawner, AfterTheTenthSpawnNoMoreComeAndTheTenthKillWins) {
    Board b;
    Init(b, StageConfig{});
    StartLevel(b);
    int kills = 0;
    // Kill one enemy every three seconds so the spawns keep coming.
    for (int i = 0; i < 30 && b.spawner->totalCurrentSpawn < 10; ++i) {
        b.Run(3.f);
        auto alive = b.AliveEnemies();
        for (Enemy* e : alive)
            if (!e->isDeath) {
                // One kill per round keeps the number alive below the threshold, so each interval
                // can spawn again.
                e->Death();
                ++kills;
                break;
            }
    }
    ASSERT_EQ(b.spawner->totalCurrentSpawn, 10);
    // Two more intervals pass with room on the board, so only the stage total of 10 can be holding
    // spawns back.
    b.Run(6.f);
    EXPECT_EQ(b.spawner->totalCurrentSpawn, 10);

    for (Enemy* e : b.AliveEnemies()) {
        // Bodies still falling stay in the list and were counted already; killing them again would
        // spoil the tally.
        if (e->isDeath) continue;
        // Checked before each kill, so a win declared with an enemy still standing would fail
        // here.
        EXPECT_FALSE(b.gm->isWin);
        EXPECT_TRUE(b.gm->IsGameplay());
        e->Death();
        ++kills;
    }
    EXPECT_EQ(kills, 10);
    // Settled inside the last Death call.
    EXPECT_TRUE(b.gm->isWin);
    EXPECT_FALSE(b.gm->IsGameplay());
    EXPECT_TRUE(b.spawner->CheckWinCondition());
    EXPECT_EQ(b.gm->TempMoney(), 1200);
}

TEST(EnemySpawner, TheHudCounterStartsAtTheStageTotalAndDropsByOnePerKill) {
    Board b;
    // A screen manager that never starts (its start-up would load every screen), holding the HUD.
    UIManager& ui = b.engine.scene.CreateObject("UIManager").AddComponent<UIManager>();
    ui.SetEnabled(false);
    pf::GameObject& panel = b.engine.scene.CreateObject("Gameplay");
    UIGameplay& hud = panel.AddComponent<UIGameplay>();
    hud.totalEnemy = &b.engine.scene.CreateObject("TotalEnemy", &panel.transform()).AddComponent<pf::Text>();
    ui.uiGameplay = hud;

    Init(b, StageConfig{});
    StartLevel(b);
    // Needs both the stage total from InitStage and the HUD linked above, so it comes after them.
    b.spawner->SetTotalEnemy();
    EXPECT_EQ(hud.totalEnemy->text, "10");
    // Just past the first interval, which gives the second enemy that the two kills need.
    b.Run(3.1f);
    ASSERT_EQ(b.AliveEnemies().size(), 2u);
    b.AliveEnemies()[0]->Death();
    EXPECT_EQ(hud.totalEnemy->text, "9");
    // The list is fetched again, yet index 1 is still the second enemy: the first stays listed
    // while it dies, and no frame has run since.
    b.AliveEnemies()[1]->Death();
    EXPECT_EQ(hud.totalEnemy->text, "8");
}

TEST(EnemySpawner, TheRoutineEndsOnceTheLevelIsNoLongerPlayed) {
    Board b;
    Init(b, StageConfig{});
    StartLevel(b);
    // The first spawn was made inside StartLevel, so the count stays at 1 although three intervals
    // pass in the next ten seconds.
    b.gm->SetIsGameplay(false);
    b.Run(10.f);
    EXPECT_EQ(b.spawner->totalCurrentSpawn, 1);
}

TEST(EnemySpawner, AFailedNavigationSampleCountsNoSpawnAndTheNextStepTriesAgain) {
    Board b;
    b.SetGround(false);
    // One step lets the removal of the ground take effect before the first spawn is tried.
    b.engine.Step();
    Init(b, StageConfig{});
    StartLevel(b);
    EXPECT_EQ(b.spawner->spawnedEnemies, 0);
    EXPECT_EQ(b.spawner->totalCurrentSpawn, 0);
    EXPECT_TRUE(b.AliveEnemies().empty());
    // All 15 enemies are still available, so a failed attempt does not use one up.
    EXPECT_EQ(b.spawner->EnemyObjectPools[0]->AvailableObjectsPool.size(), 15u);

    b.SetGround(true);
    // The routine is not started again. It survived the failure and succeeds at its next interval,
    // three seconds after the start.
    b.Run(3.1f);
    EXPECT_EQ(b.spawner->spawnedEnemies, 1);
    EXPECT_EQ(b.spawner->totalCurrentSpawn, 1);
}

TEST(EnemySpawner, SpawnsLandOnTheMeshAwayFromBothCharacters) {
    Board b(enemy_board::WithCharacters());
    pf::GameObject& boy = b.base.boy().gameObject();
    pf::GameObject& girl = b.base.girl().gameObject();
    b.gm->SetIsGameplay(true);
    // Four enemies of each kind, so the distance and target checks cover all three.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(b.spawner->DoSpawnEnemy(i % 3));
    for (Enemy* e : b.AliveEnemies()) {
        const pf::Vec3 p = e->transform().position();
        EXPECT_GT(glm::distance(p, boy.transform().position()), 2.5f);
        EXPECT_GT(glm::distance(p, girl.transform().position()), 2.5f);
        const pf::Transform* target = e->Movement->TargetPlayer().Get();
        // Compared by address: the target must be one of the two characters' own transforms, not
        // just something at the same place.
        EXPECT_TRUE(target == &boy.transform() || target == &girl.transform());
    }
}

TEST(EnemySpawner, RoundRobinFollowsTheNumberAliveSoOneAliveAlwaysPicksEntryOne) {
    Board b;
    Init(b, StageConfig{}, {0, 2});
    b.gm->SetIsGameplay(true);
    // The number alive picks the entry by remainder: 1 % 2 = 1, which is kind 2 in this list. The
    // argument is fixed at 1, so five calls take five from that pool of 15 and leave 10.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(b.spawner->SpawnRoundRobinEnemy(1));
    EXPECT_FALSE(b.spawner->EnemyObjectPools[0]->CheckIsActive());
    EXPECT_EQ(b.spawner->EnemyObjectPools[2]->AvailableObjectsPool.size(), 10u);
    // 2 % 2 = 0 picks the first entry, so pool 0 is used for the first time.
    ASSERT_TRUE(b.spawner->SpawnRoundRobinEnemy(2));
    EXPECT_TRUE(b.spawner->EnemyObjectPools[0]->CheckIsActive());
}

// A draw r and the index of the entry it should choose, where -1 means that no entry passes.
struct WeightCase {
    float r;
    int entry;
};

class WeightThresholds : public testing::TestWithParam<WeightCase> {};

TEST_P(WeightThresholds, TheFirstEntryWhoseThresholdPassesWins) {
    const std::vector<int> chances{30, 50, 100};
    // An entry passes when r is above 1 - chance / 100, tried in order. For r = 0.69 the first
    // needs more than 0.7 and fails, the second needs more than 0.5 and wins. The chances are
    // therefore thresholds, not shares that add up to 100.
    EXPECT_EQ(EnemySpawner::WeightChoice(chances, GetParam().r), GetParam().entry) << "r = " << GetParam().r;
}

// Chances 30, 50, 100: the first kind above 0.7, the second in (0.5, 0.7], the third in (0, 0.5], none at 0.
INSTANTIATE_TEST_SUITE_P(Chances30_50_100, WeightThresholds,
                         testing::Values(WeightCase{1.f, 0}, WeightCase{0.75f, 0}, WeightCase{0.69f, 1},
                                         WeightCase{0.51f, 1}, WeightCase{0.5f, 2}, WeightCase{0.2f, 2},
                                         WeightCase{0.f, -1}));

TEST(EnemySpawner, WeightChoiceOnlySpawnsListedKinds) {
    Board b;
    StageConfig stage;
    stage.spawnMethod = Enums::SpawnMethod::Weight;
    // The fourth chance has the same threshold as the third, so the third is always met first and
    // index 3 never reaches the list of three kinds.
    stage.EnemyChances = {30, 50, 100, 100};  // one chance more than entries: never chosen
    Init(b, stage, {1, 2, 0});
    b.gm->SetIsGameplay(true);
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(b.spawner->SpawnWeightEnemy());
    EXPECT_EQ(b.AliveEnemies().size(), 12u);
}

// Chances that no draw passes (all 0, or none given) fall back to a uniform choice: the stage still spawns,
// so it can be won.
TEST(EnemySpawner, WeightsThatNameNoEnemyStillSpawnOneEveryTime) {
    // A chance of 0 needs a draw above 1, which cannot happen, and an empty list has nothing to
    // try. Both lead to the same fallback.
    for (const std::vector<int>& chances : {std::vector<int>{0, 0, 0}, std::vector<int>{}}) {
        SCOPED_TRACE(chances.size());
        Board b;
        StageConfig stage;
        stage.spawnMethod = Enums::SpawnMethod::Weight;
        stage.EnemyChances = chances;
        Init(b, stage, {1, 2, 0});
        b.gm->SetIsGameplay(true);
        for (int i = 0; i < 9; ++i) ASSERT_TRUE(b.spawner->SpawnWeightEnemy());
        EXPECT_EQ(b.AliveEnemies().size(), 9u);
    }
}

// A level and delay with the expected pick-up interval in seconds.
struct IntervalCase {
    int level;
    float delay;
    float seconds;
};

class PickUpInterval : public testing::TestWithParam<IntervalCase> {};

TEST_P(PickUpInterval, IsLevelOverDelayRaisedToFiveAndCutToTenAboveFifteen) {
    const IntervalCase& c = GetParam();
    EXPECT_NEAR(EnemySpawner::PickUpInterval(c.level, c.delay), c.seconds, 1e-3f)
        << "level " << c.level << ", delay " << c.delay;
}

// Worked values: 20 / 3 = 6.667 is kept, 10 / 3 = 3.33 is raised to 5, and 60 / 3 = 20 is cut to
// 10. 45 / 3 = 15 is exactly on the limit and stays, while 16 becomes 10. With a delay of zero,
// level 0 gives 5 and level 7 gives 10.
INSTANTIATE_TEST_SUITE_P(Levels, PickUpInterval,
                         testing::Values(IntervalCase{20, 3, 6.667f}, IntervalCase{10, 3, 5},
                                         IntervalCase{60, 3, 10}, IntervalCase{45, 3, 15},
                                         IntervalCase{48, 3, 10}, IntervalCase{0, 0, 5},
                                         IntervalCase{7, 0, 10}));

TEST(EnemySpawner, InitStageTakesThePickUpIntervalFromTheStoredLevel) {
    Board b;
    UserData data;
    data.level = 20;
    // The level must be stored before Init, because InitStage works out the interval from it.
    b.gm->SetData(data);
    Init(b, StageConfig{});
    EXPECT_NEAR(b.spawner->waitBuff, 6.667f, 1e-3f);
}

TEST(EnemySpawner, AnEmptyStageConfigurationCountsAsTheDefaultStage) {
    Board b;
    b.spawner->InitStage(nullptr);
    EXPECT_EQ(b.spawner->totalEnemyToSpawn, 10);
    EXPECT_EQ(b.spawner->spawnDelay, 3.f);
    EXPECT_TRUE(b.spawner->EnemyTypes.empty());
    b.gm->SetIsGameplay(true);
    EXPECT_FALSE(b.spawner->SpawnRoundRobinEnemy(0));  // no entries: nothing to spawn, and no crash
}

TEST(EnemySpawner, PickUpsComeAtOnceThenAtTheIntervalAndAFullPoolIsSkipped) {
    Board b;
    Init(b, StageConfig{});
    // The resource holder lists one pick-up template per kind; here only the count matters.
    ResourceManager* rm = ResourceManager::Instance();
    // Sets the number of kinds without loading any template; the entries themselves are null.
    rm->powerUpPrefab.assign(kPickUpKinds.size(), nullptr);
    b.gm->SetIsGameplay(true);
    // Overrides the interval that InitStage computed, so the timings below do not depend on the
    // stored level.
    b.spawner->waitBuff = 5;
    b.spawner->StartSpawnBuff();
    // Counts the pick-ups lying on the board across all pools, since the kind of each one is
    // random.
    auto active = [&] {
        int n = 0;
        for (const auto& [key, pool] : b.spawner->BuffObjectPools)
            for (const auto& go : pool->allObjectPools) n += go->activeSelf() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(active(), 1);
    b.Run(4.9f);
    EXPECT_EQ(active(), 1);
    b.Run(0.2f);
    EXPECT_EQ(active(), 2);
    // Nobody collects: at most five per kind can lie on the board; extra requests are skipped.
    b.Run(5.f * 20);
    EXPECT_LE(active(), 15);
    for (const auto& [key, pool] : b.spawner->BuffObjectPools)
        for (const auto& go : pool->allObjectPools) {
            // Pick-ups waiting in a pool were not placed on the board, so their positions are not
            // checked.
            if (!go->activeSelf()) continue;
            pf::NavMeshHit hit;
            EXPECT_TRUE(
                pf::NavMesh::SamplePosition(go->transform().position(), hit, 0.1f, pf::NavMesh::AllAreas));
        }
}

TEST(EnemySpawner, ResetEnemyClearsTheBoardAndTheAliveCount) {
    Board b;
    Init(b, StageConfig{});
    StartLevel(b);
    // Spawns come at 0, 3 and 6 seconds, which makes three.
    b.Run(6.1f);
    ASSERT_EQ(b.spawner->spawnedEnemies, 3);
    // Puts a pick-up out as well, so the reset has both enemies and pick-ups to clear.
    b.spawner->DoSpawnRandomBuff(1);
    ASSERT_TRUE(b.spawner->CheckIsActive());

    b.spawner->ResetEnemy();
    EXPECT_EQ(b.spawner->spawnedEnemies, 0);
    EXPECT_FALSE(b.spawner->CheckIsActive());
    for (const auto& [key, pool] : b.spawner->BuffObjectPools) EXPECT_FALSE(pool->CheckIsActive());
    // Hidden enemies must also be back in the pool and ready for the next level, not merely
    // inactive.
    EXPECT_EQ(b.spawner->EnemyObjectPools[0]->AvailableObjectsPool.size(), 15u);
}

TEST(EnemySpawner, AResetEnemyRespawnsAndMovesAgain) {
    Board b;
    // A pool of one forces the second spawn to reuse the enemy that was just reset.
    b.spawner->EnemyObjectPools[0] = enemy_board::EnemyPool(Enums::EnemyType::NORMAL, 1);
    b.gm->SetIsGameplay(true);
    ASSERT_TRUE(b.spawner->DoSpawnEnemy(0));
    b.Run(0.5f);
    b.spawner->ResetEnemy();
    ASSERT_TRUE(b.spawner->DoSpawnEnemy(0));
    Enemy* e = b.AliveEnemies().back();
    // A live handle shows that the reused enemy started its movement routine again after the
    // reset.
    EXPECT_TRUE(e->Movement->FollowCoroutine());
}

}  // namespace
