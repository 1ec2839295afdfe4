#pragma once
// An enemy: configured from its EnemyConfig, grabs a character it touches, dies on the beam or thunder.
#include <memory>
#include <vector>

#include "enemies/object_pool.h"
#include "platform/fields_fwd.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/render.h"

struct EnemyConfig;
class EnemyMovement;
class PlayerControl;

class Enemy final : public PoolableObject {
public:
    Enemy() { moments = 0; }

    // In declaration order.
    pf::Ref<EnemyMovement> Movement;
    pf::Ref<pf::NavMeshAgent> Agent;
    pf::Ref<pf::Collider> col;
    pf::Ref<pf::Collider> sphereCol;
    int Health = 100;
    bool isDeath = false;
    bool isAttack = false;
    std::shared_ptr<const EnemyConfig> enemyConfig;
    pf::Ref<pf::Renderer> mat;
    std::vector<pf::Ref<pf::Renderer>> renderer;

    static void Reflect(pf::TypeInfoBuilder<Enemy>& b);

    virtual void SetupAgentFromConfiguration();
    void Death();
    void Attack(pf::Ref<pf::GameObject> go, pf::Ref<PlayerControl> pc);
    void Dissolve();
    void ResetDissolve();
    // The body's parts held still and icy while a freeze holds the enemy.
    void ShowFrozen(bool frozen);

    void Awake() override;
    void OnDisable() override;
    void OnTriggerEnter(pf::Collider& other) override;

private:
    pf::Routine _Death(pf::Ref<pf::GameObject> self);
    pf::Routine _Attack(pf::Ref<pf::GameObject> go, pf::Ref<PlayerControl> pc);
};
