// An enemy: its agent set from the configuration, its death sequence, and the guards on a grab.
#include "enemies/enemy.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "characters/player_control.h"
#include "enemy_board.h"

namespace {

using enemy_board::Board;

// Returns the last enemy listed as alive, or null when there is none. A failed spawn is only
// recorded here, since a fatal assertion can't be used in a function that returns a value, so
// callers check the pointer before using it.
Enemy* Spawn(Board& b, int kind = 0) {
    EXPECT_TRUE(b.spawner->DoSpawnEnemy(kind));
    auto alive = b.AliveEnemies();
    return alive.empty() ? nullptr : alive.back();
}

TEST(Enemy, CreationCopiesTheConfigurationIntoTheAgentAndTheMovement) {
    pf::Engine engine;
    auto config = std::make_shared<EnemyConfig>();
    config->enemyType = Enums::EnemyType::RANDOM;
    config->Health = 40;
    config->AIUpdateInterval = 0.25f;
    config->Speed = 1.5f;
    config->Acceleration = 3;
    config->AngularSpeed = 720;
    config->AreaMask = 5;
    config->AvoidancePriority = 20;
    config->BaseOffset = 0.1f;
    config->ObstacleAvoidanceType = pf::ObstacleAvoidanceType::HighQuality;
    config->Radius = 0.4f;
    config->StoppingDistance = 0.2f;
    pf::GameObject& holder = engine.scene.CreateObject("holder");
    // The enemy is built straight from the factory, without a board or a spawner, so what is
    // checked below can only come from the configuration. Health stays on the enemy, the type and
    // update interval go to the movement, and the rest goes to the agent.
    pf::GameObject* go =
        enemy_board::MakeEnemy(holder.transform(), {0, 0, 0}, pf::Quat(1, 0, 0, 0), config, "E");
    Enemy* e = go->GetComponent<Enemy>();
    const pf::NavMeshAgent& a = *e->Agent;
    EXPECT_EQ(a.speed, 1.5f);
    EXPECT_EQ(a.acceleration, 3.f);
    EXPECT_EQ(a.angularSpeed, 720.f);
    EXPECT_EQ(a.areaMask, 5);
    EXPECT_EQ(a.avoidancePriority, 20);
    EXPECT_EQ(a.baseOffset, 0.1f);
    EXPECT_EQ(a.obstacleAvoidanceType, pf::ObstacleAvoidanceType::HighQuality);
    EXPECT_EQ(a.radius, 0.4f);
    EXPECT_EQ(a.stoppingDistance, 0.2f);
    EXPECT_EQ(e->Movement->enemyType, Enums::EnemyType::RANDOM);
    EXPECT_EQ(e->Movement->UpdateRate, 0.25f);
    EXPECT_EQ(e->Health, 40);
}

TEST(Enemy, WithoutAConfigurationTheDefaultsApply) {
    pf::Engine engine;
    pf::GameObject& holder = engine.scene.CreateObject("holder");
    // A null configuration is allowed and must still give an enemy that can move: speed 0.3, a
    // path update each half second and 100 health.
    pf::GameObject* go =
        enemy_board::MakeEnemy(holder.transform(), {0, 0, 0}, pf::Quat(1, 0, 0, 0), nullptr, "E");
    Enemy* e = go->GetComponent<Enemy>();
    EXPECT_EQ(e->Agent->speed, 0.3f);
    EXPECT_EQ(e->Agent->angularSpeed, 9999.f);
    EXPECT_EQ(e->Movement->UpdateRate, 0.5f);
    EXPECT_EQ(e->Health, 100);
}

TEST(Enemy, DeathPaysAtOnceThenDissolvesAndIsBackInItsPoolAfterTwoAndAHalfSeconds) {
    Board b;
    b.gm->SetIsGameplay(true);
    b.spawner->totalEnemyToSpawn = 10;
    Enemy* e = Spawn(b);
    ASSERT_NE(e, nullptr);
    // The counters are set by hand to one enemy alive and one spawned out of ten. Death can then
    // bring the number alive to 0 without winning the level, which needs all ten to have been
    // spawned.
    b.spawner->spawnedEnemies = 1;
    b.spawner->totalCurrentSpawn = 1;
    b.Run(0.2f);
    const int before = b.gm->TempMoney();

    e->Death();
    // The first step ran inside the call.
    EXPECT_EQ(b.gm->TempMoney(), before + 120);
    EXPECT_EQ(b.spawner->spawnedEnemies, 0);
    // What has to stop at once is everything that could still touch the game: the agent, both
    // colliders and the chase. The object itself stays active, because the rest of the death
    // sequence still has to run on it.
    EXPECT_TRUE(e->isDeath);
    EXPECT_EQ(e->Movement->Animate()->currentState(), "Death");
    EXPECT_FALSE(e->Agent->enabled());
    EXPECT_FALSE(e->col->enabled());
    EXPECT_FALSE(e->sphereCol->enabled());
    EXPECT_FALSE(e->Movement->FollowCoroutine());

    e->Death();  // a second hit on a dying enemy counts nothing
    EXPECT_EQ(b.gm->TempMoney(), before + 120);
    EXPECT_EQ(b.spawner->spawnedEnemies, 0);

    // The samples sit on both sides of the sequence's steps. At 0.45 s the dissolve has not begun,
    // at 1.45 s it is partly done, at 2.35 s the enemy is still on the board, and at 2.55 s it has
    // gone back to its pool.
    b.Run(0.45f);
    EXPECT_EQ(e->renderer[0]->material.GetFloat("_DissolveValue1"), 0.f);
    b.Run(1.f);
    const float midway = e->renderer[0]->material.GetFloat("_DissolveValue1");
    EXPECT_GT(midway, 0.f);
    EXPECT_LT(midway, 1.f);
    EXPECT_EQ(e->renderer[0]->flags.dissolve, midway)
        << "the flag a renderer draws by moves with the material";
    b.Run(0.9f);  // 2.35 s in
    EXPECT_TRUE(e->gameObject().activeSelf());
    b.Run(0.2f);  // 2.55 s in
    EXPECT_FALSE(e->gameObject().activeSelf());
    // The dissolve value is left at 1 while the enemy lies in the pool, so clearing it is the job
    // of the next spawn.
    EXPECT_EQ(e->renderer[0]->material.GetFloat("_DissolveValue1"), 1.f);
    EXPECT_EQ(e->renderer[0]->flags.dissolve, 1.f);
    const auto& pool = *b.spawner->EnemyObjectPools[0];
    // Returned instances join the back of the queue, so the enemy is the last element and the
    // others are handed out before it.
    EXPECT_EQ(pool.AvailableObjectsPool[pool.AvailableObjectsPool.size() - 1].Get(), e);
    EXPECT_EQ(b.gm->TempMoney(), before + 120);
}

TEST(Enemy, ARespawnedEnemyIsWholeAgain) {
    Board b;
    b.gm->SetIsGameplay(true);
    // With a single instance in the pool, the next spawn must hand out this same enemy, so the
    // checks on e after the respawn look at the reused object.
    b.spawner->EnemyObjectPools[0] = enemy_board::EnemyPool(Enums::EnemyType::NORMAL, 1);
    Enemy* e = Spawn(b);
    ASSERT_NE(e, nullptr);
    b.Run(0.1f);
    e->Death();
    b.Run(2.6f);
    ASSERT_FALSE(e->gameObject().activeSelf());

    // The respawn has to undo each thing Death did: the dying flag, the agent, both colliders, the
    // dissolve value that ended at 1, and the stopped chase. A step left out gives an enemy that
    // is invisible, can't be touched or doesn't move.
    ASSERT_TRUE(b.spawner->DoSpawnEnemy(0));
    EXPECT_TRUE(e->gameObject().activeSelf());
    EXPECT_FALSE(e->isDeath);
    EXPECT_TRUE(e->Agent->enabled());
    EXPECT_TRUE(e->col->enabled());
    EXPECT_TRUE(e->sphereCol->enabled());
    EXPECT_EQ(e->renderer[0]->material.GetFloat("_DissolveValue1"), 0.f);
    EXPECT_EQ(e->renderer[0]->flags.dissolve, 0.f) << "a respawned enemy is drawn whole";
    EXPECT_TRUE(e->Movement->FollowCoroutine());
}

// One row of the grab's guards. Each refused row breaks exactly one condition of the allowed row,
// so a failure points at the guard concerned. The name becomes part of the test's name and may
// hold only letters, digits and underscores.
struct GrabCase {
    const char* name;
    bool gameplay;
    bool invulnerable;
    bool grabInProgress;
    bool starts;
};

class EnemyGrab : public testing::TestWithParam<GrabCase> {};

TEST_P(EnemyGrab, StartsOnlyInPlayOnAVulnerableCharacterWithNoOtherGrab) {
    const GrabCase& c = GetParam();
    Board b(enemy_board::WithCharacters());
    Enemy* e = Spawn(b);
    ASSERT_NE(e, nullptr);
    PlayerControl& pc = b.base.boy();
    b.gm->SetIsGameplay(c.gameplay);
    pc.isInvul = c.invulnerable;
    // Another grab is imitated by opening the shared grab state directly, without a second enemy.
    if (c.grabInProgress) b.gm->grab.Begin();

    e->Attack(pc.gameObject(), pc);
    EXPECT_EQ(e->isAttack, c.starts);
    // The shared state is also up when another grab opened it, so a refused attack must leave that
    // one standing and not close it. The agent is switched off only for a grab that really starts.
    EXPECT_EQ(b.gm->grab.isAttacked(), c.starts || c.grabInProgress);
    EXPECT_EQ(e->Agent->enabled(), !c.starts);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnemyGrab,
                         testing::Values(GrabCase{"allowed", true, false, false, true},
                                         GrabCase{"outsideALevel", false, false, false, false},
                                         GrabCase{"invulnerable", true, true, false, false},
                                         GrabCase{"anotherGrab", true, false, true, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Enemy, TheFirstOfTwoGrabsInOneFrameWinsAndTheSecondIsRefused) {
    Board b(enemy_board::WithCharacters());
    Enemy* first = Spawn(b);
    Enemy* second = Spawn(b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    PlayerControl& boy = b.base.boy();
    PlayerControl& girl = b.base.girl();
    b.gm->SetIsGameplay(true);

    // No frame passes between the two calls, so the first must claim the shared grab state inside
    // its own call. The second goes for the other character, which shows that the refusal comes
    // from that state and not from the character already being held.
    first->Attack(boy.gameObject(), boy);
    second->Attack(girl.gameObject(), girl);
    EXPECT_TRUE(first->isAttack);
    EXPECT_FALSE(second->isAttack);
}

TEST(Enemy, AChaserThatReachesACharacterGrabsItThroughItsTrigger) {
    Board b(enemy_board::WithCharacters());
    b.gm->SetIsGameplay(true);
    ASSERT_TRUE(b.spawner->DoSpawnEnemy(0));
    Enemy* e = b.AliveEnemies().back();
    // A spawn may pick either character as its target, so the boy is set to make the chase's goal
    // known. The limit of 1200 steps keeps the test from running on when no contact comes.
    e->Movement->SetTargetPlayer(b.base.boy().transform());
    ASSERT_TRUE(b.engine.StepUntil([&] { return b.gm->grab.isAttacked(); }, 60 * 20));
    EXPECT_TRUE(e->isAttack);
    // On its way it may brush past the girl first; either way it is touching the one it grabs.
    const pf::Vec3 at = e->transform().position();
    EXPECT_LT(std::min(glm::distance(at, b.base.boy().transform().position()),
                       glm::distance(at, b.base.girl().transform().position())),
              1.2f);
}

TEST(Enemy, ContactsWithAnythingButACharacterAreIgnored) {
    Board b(enemy_board::WithCharacters());
    b.gm->SetIsGameplay(true);
    ASSERT_TRUE(b.spawner->DoSpawnEnemy(0));
    Enemy* e = b.AliveEnemies().back();
    pf::GameObject& rock = b.engine.scene.CreateObject("Rock");
    pf::Collider& rockCollider = rock.AddComponent<pf::SphereCollider>();
    // The handler is called directly, so no physical contact is needed. The boy's collider
    // afterwards is the counter-check: the same enemy is able to grab at this moment, so the rock
    // was ignored for what it is and not because another guard refused.
    e->OnTriggerEnter(rockCollider);
    EXPECT_FALSE(e->isAttack);
    e->OnTriggerEnter(*b.base.boy().GetComponent<pf::Collider>());
    EXPECT_TRUE(e->isAttack);
}

TEST(Enemy, AGrabHandsTheCharacterOverAfterThreeTenthsOfASecondAndWalksOn) {
    Board b(enemy_board::WithCharacters());
    Enemy* e = Spawn(b);
    ASSERT_NE(e, nullptr);
    PlayerControl& pc = b.base.boy();
    b.gm->SetIsGameplay(true);

    e->Attack(pc.gameObject(), pc);
    EXPECT_EQ(e->Movement->Animate()->currentState(), "Start");
    EXPECT_FALSE(b.gm->grab.playerAttacked());
    // The samples at 0.25 s and 0.35 s lie on either side of the 0.3 s grab. Until it ends
    // playerAttacked is empty; afterwards it holds the character while the enemy's own flag is
    // down and its agent is on again.
    b.Run(0.25f);
    EXPECT_TRUE(e->isAttack);
    b.Run(0.1f);
    EXPECT_FALSE(e->isAttack);
    EXPECT_TRUE(e->Agent->enabled());
    EXPECT_EQ(b.gm->grab.playerAttacked().Get(), &pc);
}

}  // namespace
