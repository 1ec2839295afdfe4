#pragma once
// Walks an enemy over the navigation mesh: chasers re-aim at a character, wanderers go from one random
// board point to the next; a freeze stops every enemy where it stands.
#include <array>
#include <optional>
#include <span>

#include "base/enums.h"
#include "platform/animation.h"
#include "platform/fields_fwd.h"
#include "platform/navigation.h"

class EnemyMovement : public pf::Component {
public:
    EnemyMovement() { moments = kUpdate; }

    Enums::EnemyType enemyType = Enums::EnemyType::NORMAL;
    float UpdateRate = 0.1f;
    pf::Ref<pf::GameObject> freezeEffect;
    bool canUpdate = false;

    static void Reflect(pf::TypeInfoBuilder<EnemyMovement>& b);

    void SetTargetPlayer(pf::Ref<pf::Transform> t) { targetPlayer = t; }
    void SetFollowCoroutine(pf::RoutineHandle h) { followCoroutine = h; }
    // Read views for the spawner's checks and for tests.
    pf::Ref<pf::Transform> TargetPlayer() const { return targetPlayer; }
    pf::RoutineHandle FollowCoroutine() const { return followCoroutine; }
    pf::Vec3 NextPos() const { return nextPos; }
    pf::Ref<pf::Animator> Animate() const { return animator; }
    void SetAnimate(pf::Ref<pf::Animator> a) { animator = a; }

    void StartMove();
    void StartRandom();
    void StartChasing();
    pf::Routine FindDestination();
    pf::Routine FollowTarget();
    // A random board point more than 3 units from every given transform (see BoardLocation::Pick for the
    // bounded retries and the fallback); the own position when there is no navigation mesh.
    pf::Vec3 GetRandomGameBoardLocation(std::span<const pf::Ref<pf::Transform>> avoid);
    // True when position is present and within 3 units of point (exactly 3 counts as near).
    static bool CheckNearPosition(pf::Vec3 point, std::optional<pf::Vec3> position);

    void Awake() override;
    void Update() override;

private:
    pf::Ref<pf::NavMeshAgent> Agent;
    pf::Ref<pf::Animator> animator;
    pf::Ref<pf::Transform> targetPlayer;
    pf::RoutineHandle followCoroutine;
    pf::Vec3 nextPos{0, 0, 0};
    std::array<pf::Ref<pf::Transform>, 1> selfOnly_;  // the wanderer's own transform, set in Awake
};
