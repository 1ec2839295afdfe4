#include "enemies/enemy_movement.h"

#include "base/mdl.h"
#include "core/game_manager.h"
#include "enemies/board_location.h"
#include "enemies/enemy.h"

namespace {
// Without a game manager nothing counts as frozen.
bool FreezeActive() {
    GameManager* gm = GameManager::Instance();
    return gm && gm->timerStartFreeze;
}
}  // namespace

void EnemyMovement::Awake() {
    Agent = GetComponent<pf::NavMeshAgent>();
    animator = GetComponent<pf::Animator>();
    // A model may carry the animator one level down; accept that rather than walk without animation.
    if (!animator) animator = GetComponentInChildren<pf::Animator>(true);
    if (!Agent) MDL::LogError("EnemyMovement on '" + gameObject().name() + "' has no NavMeshAgent beside it");
    selfOnly_[0] = transform();
}

void EnemyMovement::StartMove() {
    switch (enemyType) {
        case Enums::EnemyType::NORMAL:
        case Enums::EnemyType::CHASE:
            StartChasing();
            break;
        case Enums::EnemyType::RANDOM:
            // Starting with the goal underfoot makes the distance 0, so the first pass of
            // FindDestination picks a real goal at once.
            nextPos = transform().position();
            StartRandom();
            break;
        default:
            break;
    }
}

void EnemyMovement::StartRandom() {
    // One handle serves both routines, so a repeated start cannot leave two of them steering the
    // same agent.
    if (followCoroutine) return;
    followCoroutine = StartCoroutine(FindDestination());
}

void EnemyMovement::StartChasing() {
    if (followCoroutine) return;
    followCoroutine = StartCoroutine(FollowTarget());
}

pf::Routine EnemyMovement::FollowTarget() {
    // The interval is taken once, when the routine starts.
    const float interval = UpdateRate;
    while (gameObject().activeSelf()) {
        // The target is looked up again on each pass, so a character that has gone leaves the last
        // destination in place.
        if (Agent && Agent->isOnNavMesh() && !FreezeActive())
            if (pf::Transform* target = targetPlayer.Get()) Agent->SetDestination(target->position());
        co_await pf::WaitForSeconds{interval};
    }
}

pf::Routine EnemyMovement::FindDestination() {
    const float interval = UpdateRate;
    while (gameObject().activeSelf()) {
        // Within 1 unit counts as arrived. New points are sought more than 3 units away, so a
        // fresh goal does not normally count as reached already.
        if (glm::distance(transform().position(), nextPos) <= 1.f && !FreezeActive()) {
            nextPos = GetRandomGameBoardLocation(selfOnly_);
            co_await pf::WaitForFixedUpdate{};
            // The raw point goes to the agent; its own path search finds the nearest reachable spot.
            if (Agent && Agent->isOnNavMesh()) Agent->SetDestination(nextPos);
        }
        co_await pf::WaitForSeconds{interval};
    }
}

void EnemyMovement::Update() {
    const bool freeze = FreezeActive();
    // canUpdate is whether the enemy was free to move: only a change of the freeze does anything.
    if (freeze != canUpdate) return;
    canUpdate = !freeze;
    Enemy* e = GetComponent<Enemy>();
    // A dying body keeps its fall and its switched-off agent: a freeze neither stills it nor wakes it to
    // walk.
    const bool dying = e && e->isDeath;
    if (freeze) nextPos = transform().position();
    if (!dying) {
        if (Agent && Agent->isOnNavMesh()) Agent->SetIsStopped(freeze);
        if (animator) animator->Play(freeze ? "Idle" : "Walk");
    }
    // Held where it stands for the freeze: an enemy walking or spawned into it must not push it. Let go of
    // at the thaw whatever the body is doing, so no pin outlives its freeze.
    if (Agent) Agent->SetPinned(freeze && !dying);
    if (freezeEffect) freezeEffect->SetActive(freeze && !dying);
    if (e) e->ShowFrozen(freeze && !dying);
}

pf::Vec3 EnemyMovement::GetRandomGameBoardLocation(std::span<const pf::Ref<pf::Transform>> avoid) {
    pf::Vec3 p;
    if (BoardLocation::Pick(avoid, p)) return p;
    // No mesh at all: staying put is the only sensible goal.
    return transform().position();
}

bool EnemyMovement::CheckNearPosition(pf::Vec3 point, std::optional<pf::Vec3> position) {
    // An absent position is never near.
    if (!position) return false;
    return glm::distance(*position, point) <= BoardLocation::kNearDistance;
}
