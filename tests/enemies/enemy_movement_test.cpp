// Enemy movement: chasers follow their target, wanderers pick board points, a freeze stops everyone.
#include "enemies/enemy_movement.h"

#include <gtest/gtest.h>

#include <functional>

#include "enemies/board_location.h"
#include "enemy_board.h"

namespace {

using enemy_board::Board;

// One distance along x and whether CheckNearPosition should call it near. The values sit close to
// the limit on both sides: 3 still counts as near, 3.01 does not.
struct NearCase {
    float distance;
    bool near;
};

class CheckNear : public testing::TestWithParam<NearCase> {};

TEST_P(CheckNear, CountsThreeUnitsOrLessAsNear) {
    const pf::Vec3 point{1, 0, 2};
    // The offset runs along x alone, so the parameter is the exact distance: 2.5 puts the position
    // at (3.5, 0, 2).
    const pf::Vec3 position = point + pf::Vec3(GetParam().distance, 0, 0);
    EXPECT_EQ(EnemyMovement::CheckNearPosition(point, position), GetParam().near);
}

INSTANTIATE_TEST_SUITE_P(Distances, CheckNear,
                         testing::Values(NearCase{0, true}, NearCase{2.5f, true}, NearCase{3, true},
                                         NearCase{3.01f, false}, NearCase{10, false}));

TEST(EnemyMovement, CheckNearPositionWithoutAPositionIsNeverNear) {
    EXPECT_FALSE(EnemyMovement::CheckNearPosition({0, 0, 0}, std::nullopt));
}

TEST(BoardLocation, PointsLieOnTheBoardAndMoreThanThreeUnitsFromEveryGivenTransform) {
    pf::Engine engine;
    pf::Random::InitState(3);
    enemy_board::MakeGround({16, 1, 16});
    pf::GameObject& a = engine.scene.CreateObject("a");
    pf::GameObject& c = engine.scene.CreateObject("c");
    a.transform().SetPosition({2, 0, 2});
    c.transform().SetPosition({-3, 0, 1});
    engine.Step();
    // The last entry is an empty reference, so Pick must cope with a missing transform among those
    // it avoids.
    const std::array<pf::Ref<pf::Transform>, 3> avoid{a.transform(), c.transform(), nullptr};
    // The points are random, so one draw would prove little. The fixed seed makes the 200 draws
    // repeatable.
    for (int i = 0; i < 200; ++i) {
        pf::Vec3 p;
        ASSERT_TRUE(BoardLocation::Pick(avoid, p));
        EXPECT_GT(glm::distance(p, a.transform().position()), 3.f);
        EXPECT_GT(glm::distance(p, c.transform().position()), 3.f);
        // A small search radius of 0.1 means the point itself has to lie on the mesh, not merely
        // somewhere near it.
        pf::NavMeshHit hit;
        EXPECT_TRUE(pf::NavMesh::SamplePosition(p, hit, 0.1f, pf::NavMesh::AllAreas)) << p.x << " " << p.z;
    }
}

TEST(BoardLocation, AMeshTooSmallForTheSegmentRuleFallsBackToARandomMeshPoint) {
    pf::Engine engine;
    pf::Random::InitState(5);
    // A strip inside -1 < z < 1: every vertex's z truncates to 0, so no two vertices differ by a whole unit
    // on z.
    enemy_board::MakeGround({10, 1, 1.9f}, {0, 0, 0});
    engine.Step();
    pf::NavMeshTriangulation tri;
    pf::NavMesh::CalculateTriangulation(tri);
    // Six indices are at least two triangles, so the mesh is real and the fallback is not reached
    // just because it is empty.
    ASSERT_GE(tri.indices.size(), 6u);
    // Checks the premise of the test. The strip is 1.9 deep around 0, so its edges lie near z =
    // ±0.95 and truncate to 0.
    for (const pf::Vec3& v : tri.vertices) ASSERT_LT(std::abs(v.z), 1.f);
    // Starts far off the strip, so a Pick that returned true without writing the point would fail
    // the mesh sample below.
    pf::Vec3 p{99, 99, 99};
    ASSERT_TRUE(BoardLocation::Pick({}, p));
    pf::NavMeshHit hit;
    EXPECT_TRUE(pf::NavMesh::SamplePosition(p, hit, 0.1f, pf::NavMesh::AllAreas));
}

TEST(BoardLocation, WithoutAMeshThereIsNoPoint) {
    pf::Engine engine;
    engine.Step();
    // A recognisable value, to show that a failed Pick leaves the caller's point untouched.
    pf::Vec3 p{1, 2, 3};
    EXPECT_FALSE(BoardLocation::Pick({}, p));
    EXPECT_EQ(p, pf::Vec3(1, 2, 3));
}

TEST(EnemyMovement, NormalAndChaseBothWalkTowardTheirTarget) {
    // Each kind gets a new board, so the first enemy cannot block or steer the second.
    for (int kind : {0, 1}) {
        Board b;
        b.gm->SetIsGameplay(true);
        pf::GameObject& target = b.engine.scene.CreateObject("target");
        target.transform().SetPosition({6, 0, 6});
        ASSERT_TRUE(b.spawner->DoSpawnEnemy(kind));
        Enemy* e = b.AliveEnemies().back();
        // Replaces whatever target the spawn gave, so both kinds chase the same known point.
        e->Movement->SetTargetPlayer(target.transform());
        const float start = glm::distance(e->transform().position(), target.transform().position());
        b.Run(2.f);
        const float now = glm::distance(e->transform().position(), target.transform().position());
        // Asks for at least one unit of progress in two seconds, which tells real walking from a
        // small settling shift.
        EXPECT_LT(now, start - 1.f) << "kind " << kind;
        EXPECT_NEAR(glm::distance(e->Agent->destination(), target.transform().position()), 0.f, 0.2f);
    }
}

TEST(EnemyMovement, AWandererSetsItsFirstGoalAtOnceFarFromWhereItStands) {
    Board b;
    b.gm->SetIsGameplay(true);
    ASSERT_TRUE(b.spawner->DoSpawnEnemy(2));
    Enemy* e = b.AliveEnemies().back();
    const pf::Vec3 start = e->transform().position();
    EXPECT_GT(glm::distance(e->Movement->NextPos(), start), 3.f);
    b.Run(0.1f);  // the destination follows one physics step later
    EXPECT_TRUE(e->Agent->hasPath());
}

TEST(EnemyMovement, AWandererThatCannotReachItsGoalKeepsIt) {
    Board b;
    b.gm->SetIsGameplay(true);
    ASSERT_TRUE(b.spawner->DoSpawnEnemy(2));
    Enemy* e = b.AliveEnemies().back();
    e->Agent->speed = 0;
    // Setting the speed field is not enough by itself; this call hands it to the running agent.
    e->Agent->ApplyParameters();
    // The goal starts more than three units away and the enemy cannot walk, so it never counts as
    // near and no new goal may be picked during the run.
    const pf::Vec3 goal = e->Movement->NextPos();
    b.Run(3.f);
    EXPECT_EQ(e->Movement->NextPos(), goal);
}

TEST(EnemyMovement, AFreezeStopsAndResumesEveryEnemyOncePerChange) {
    Board b;
    b.gm->SetIsGameplay(true);
    for (int kind : {0, 1, 2, 0}) ASSERT_TRUE(b.spawner->DoSpawnEnemy(kind));
    b.Run(0.5f);
    // This list is kept for the whole test, since plays and where are matched to it by index.
    auto enemies = b.AliveEnemies();
    ASSERT_EQ(enemies.size(), 4u);
    // Play counts before the freeze. A state name alone would not show an animation being
    // restarted every frame; the counts would.
    std::vector<int> plays;
    for (Enemy* e : enemies) {
        EXPECT_EQ(e->Movement->Animate()->currentState(), "Walk");
        EXPECT_TRUE(e->Movement->canUpdate);
        plays.push_back(e->Movement->Animate()->playCount());
    }

    // Far longer than the two seconds run while frozen, so the freeze ends when the test clears
    // the flag and not by running out.
    b.gm->timeRemainingFreeze = 100;
    b.gm->timerStartFreeze = true;
    b.Run(1.f);
    for (size_t i = 0; i < enemies.size(); ++i) {
        Enemy* e = enemies[i];
        EXPECT_EQ(e->Movement->Animate()->currentState(), "Idle");
        // One more play after a whole second of frames: the switch to Idle happened once, not on
        // every frame.
        EXPECT_EQ(e->Movement->Animate()->playCount(), plays[i] + 1);
        EXPECT_TRUE(e->Agent->isStopped());
        EXPECT_TRUE(e->Movement->freezeEffect->activeSelf());
        EXPECT_FALSE(e->Movement->canUpdate);
        for (const auto& r : e->renderer) EXPECT_TRUE(r->flags.frozen) << "every part is drawn held and icy";
    }
    // Frozen enemies stay where they are.
    std::vector<pf::Vec3> where;
    for (Enemy* e : enemies) where.push_back(e->transform().position());
    b.Run(1.f);
    for (size_t i = 0; i < enemies.size(); ++i)
        EXPECT_LT(glm::distance(enemies[i]->transform().position(), where[i]), 0.05f);

    b.gm->timerStartFreeze = false;
    b.Run(1.f);
    for (size_t i = 0; i < enemies.size(); ++i) {
        Enemy* e = enemies[i];
        EXPECT_EQ(e->Movement->Animate()->currentState(), "Walk");
        // Two more than at the start: one for Idle when the freeze began and one for Walk when it
        // ended.
        EXPECT_EQ(e->Movement->Animate()->playCount(), plays[i] + 2);
        EXPECT_FALSE(e->Agent->isStopped());
        EXPECT_FALSE(e->Movement->freezeEffect->activeSelf());
        for (const auto& r : e->renderer) EXPECT_FALSE(r->flags.frozen);
    }
}

// Whatever touches a frozen enemy, it stays exactly where it stood when the freeze began.
TEST(EnemyMovement, NothingThatTouchesAFrozenEnemyMovesIt) {
    const pf::Vec3 at{2, 0, 2};
    // One way to disturb the frozen enemy. The touch runs after the freeze has taken hold and
    // captures the shared spot by reference.
    struct Case {
        const char* what;
        std::function<void(Board&)> touch;
    } cases[] = {
        {"an enemy spawned into it during the freeze",
         [&](Board& b) {
             ASSERT_TRUE(b.spawner->DoSpawnEnemy(0));
             // The frozen enemy is the one standing at the spot, so any other is the newcomer. It
             // is warped about 0.36 units away, close enough for the two bodies to overlap.
             for (Enemy* e : b.AliveEnemies())
                 if (glm::distance(e->transform().position(), at) > 0.01f)
                     e->Agent->Warp(at + pf::Vec3(0.3f, 0, 0.2f));
         }},
        {"an agent walking into it without avoiding it",
         [&](Board& b) {
             pf::GameObject& walker = b.engine.scene.CreateObject("walker");
             walker.transform().SetPosition(at - pf::Vec3(3, 0, 0));
             pf::NavMeshAgent& agent = walker.AddComponent<pf::NavMeshAgent>();
             // Without avoidance the walker does not steer around the enemy. Its line from x = -1
             // to x = 5 crosses x = 2 at about z = 2.05, almost through the middle of the frozen
             // one.
             agent.obstacleAvoidanceType = pf::ObstacleAvoidanceType::NoObstacleAvoidance;
             agent.ApplyParameters();
             agent.SetDestination(at + pf::Vec3(3, 0, 0.1f));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board b;
        b.gm->SetIsGameplay(true);
        ASSERT_TRUE(b.spawner->DoSpawnEnemy(0));
        Enemy* frozen = b.AliveEnemies().back();
        // Placed before the freeze, because the touches aim at this exact spot. The short run that
        // follows lets the agent settle there.
        frozen->Agent->Warp(at);
        b.Run(0.3f);
        b.gm->timeRemainingFreeze = 100;
        b.gm->timerStartFreeze = true;
        b.Run(0.1f);
        ASSERT_FALSE(frozen->Movement->canUpdate);
        // Measured after the freeze began, since the enemy may have walked a little from the warp
        // point in the meantime.
        const pf::Vec3 stood = frozen->transform().position();
        c.touch(b);
        // Three seconds checked frame by frame, so a push that is later undone still fails.
        for (int frame = 0; frame < 180; ++frame) {
            b.engine.Step(1.f / 60.f);
            ASSERT_LT(glm::distance(frozen->transform().position(), stood), 1e-4f) << "frame " << frame;
        }
        // Once the freeze ends it walks again.
        b.gm->timerStartFreeze = false;
        b.Run(0.1f);
        EXPECT_TRUE(frozen->Movement->canUpdate);
        EXPECT_FALSE(frozen->Agent->isStopped());
        // The hold that kept it in place must be released too, or the enemy would be resumed but
        // unable to move.
        EXPECT_FALSE(frozen->Agent->isPinned());
    }
}

// A body dying as a freeze begins, and one killed while frozen, keep falling: the freeze's start does not
// still the first, its end does not wake either to walk, and the one killed frozen loses its icy look with
// the rest.
TEST(EnemyMovement, ADyingEnemyKeepsItsFallThroughAFreeze) {
    Board b;
    b.gm->SetIsGameplay(true);
    for (int kind : {0, 0}) ASSERT_TRUE(b.spawner->DoSpawnEnemy(kind));
    b.Run(0.5f);
    auto enemies = b.AliveEnemies();
    ASSERT_EQ(enemies.size(), 2u);
    Enemy* before = enemies[0];
    Enemy* during = enemies[1];
    // Killed before the freeze starts, with a short run so that the fall is already playing when
    // the flag is set.
    before->Death();
    b.Run(0.1f);
    b.gm->timeRemainingFreeze = 100;
    b.gm->timerStartFreeze = true;
    b.Run(0.2f);
    EXPECT_EQ(before->Movement->Animate()->currentState(), "Death");
    // The freeze has to pass over a dying body: no Idle and no ice effect, while its living
    // neighbour gets Idle.
    EXPECT_FALSE(before->Movement->freezeEffect->activeSelf());
    EXPECT_EQ(during->Movement->Animate()->currentState(), "Idle");
    // The second enemy is already frozen here, so its death has to replace the Idle state and
    // survive the thaw.
    during->Death();
    b.Run(0.1f);
    b.gm->timerStartFreeze = false;
    b.Run(0.2f);
    for (Enemy* e : {before, during}) {
        EXPECT_EQ(e->Movement->Animate()->currentState(), "Death");
        EXPECT_FALSE(e->Movement->freezeEffect->activeSelf());
        for (const auto& r : e->renderer) EXPECT_FALSE(r->flags.frozen);
    }
}

TEST(EnemyMovement, AFrozenWandererPicksAFreshGoalOnceTheFreezeEnds) {
    Board b;
    b.gm->SetIsGameplay(true);
    ASSERT_TRUE(b.spawner->DoSpawnEnemy(2));
    Enemy* e = b.AliveEnemies().back();
    b.Run(0.2f);
    b.gm->timeRemainingFreeze = 100;
    b.gm->timerStartFreeze = true;
    b.Run(0.1f);
    // While frozen, the wanderer's goal is its own position, so the old goal is gone.
    EXPECT_LT(glm::distance(e->Movement->NextPos(), e->transform().position()), 0.05f);
    b.gm->timerStartFreeze = false;
    b.Run(1.f);
    // The limit is one unit and not three because the enemy may already have walked part of the
    // way to the new goal.
    EXPECT_GT(glm::distance(e->Movement->NextPos(), e->transform().position()), 1.f);
}

TEST(EnemyMovement, StartMoveWhileTheRoutineRunsStartsNoSecondOne) {
    Board b;
    b.gm->SetIsGameplay(true);
    ASSERT_TRUE(b.spawner->DoSpawnEnemy(0));
    Enemy* e = b.AliveEnemies().back();
    const pf::RoutineHandle first = e->Movement->FollowCoroutine();
    // Counted before the second StartMove, so an extra routine would show up even if the stored
    // handle stayed the same.
    const size_t live = b.engine.routines.LiveCount();
    e->Movement->StartMove();
    EXPECT_EQ(e->Movement->FollowCoroutine().index, first.index);
    // Index and generation must both match: the same slot with a new generation would mean the
    // routine had been replaced.
    EXPECT_EQ(e->Movement->FollowCoroutine().generation, first.generation);
    EXPECT_EQ(b.engine.routines.LiveCount(), live);
}

}  // namespace
