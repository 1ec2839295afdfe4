/*
 * Runs one enemy from its configuration through grabbing a character to its death and return to
 * the pool. Awake fills in missing components and copies the configuration onto the agent, the
 * movement and the health. Touching a character leads through OnTriggerEnter and Attack to the
 * _Attack routine, which halts this enemy, holds the shared grab state and then lets it move
 * again. Death starts a second routine that settles the kill at once, then dissolves and
 * deactivates the object. The isAttack and isDeath flags keep either routine from being started
 * twice over.
 */
#include "enemies/enemy.h"

#include "base/checked.h"
#include "base/mdl.h"
#include "characters/laser.h"
#include "characters/player_control.h"
#include "content/audio_manager.h"
#include "core/game_manager.h"
#include "enemies/enemy_config.h"
#include "enemies/enemy_movement.h"
#include "enemies/enemy_spawner.h"
#include "platform/tween.h"
#include "screens/ui_coin_popups.h"

namespace {
constexpr const char* kDissolve = "_DissolveValue1";
constexpr int kKillReward = 120;
}  // namespace

void Enemy::Awake() {
    // The movement and agent live on the enemy itself; take them from there when the template left them out.
    if (!Movement) Movement = GetComponent<EnemyMovement>();
    if (!Agent) Agent = GetComponent<pf::NavMeshAgent>();
    // Must come after the lookups above, or an agent the template left out would be reported as
    // missing and get no settings.
    SetupAgentFromConfiguration();
}

void Enemy::SetupAgentFromConfiguration() {
    // The default is stored in the field, not just used here, so later readers of enemyConfig find
    // one as well.
    if (!enemyConfig) {
        MDL::LogWarning("Enemy '" + gameObject().name() +
                        "' has no enemyConfig; using the default configuration");
        enemyConfig = std::make_shared<const EnemyConfig>();
    }
    const EnemyConfig& c = *enemyConfig;
    if (Movement) Movement->enemyType = c.enemyType;
    if (pf::NavMeshAgent* agent = Agent.Get()) {
        agent->speed = c.Speed;
        agent->acceleration = c.Acceleration;
        agent->angularSpeed = c.AngularSpeed;
        agent->areaMask = c.AreaMask;
        agent->avoidancePriority = c.AvoidancePriority;
        agent->baseOffset = c.BaseOffset;
        agent->obstacleAvoidanceType = c.ObstacleAvoidanceType;
        agent->radius = c.Radius;
        agent->stoppingDistance = c.StoppingDistance;
        agent->ApplyParameters();
    } else {
        MDL::LogError("Enemy '" + gameObject().name() + "' has no NavMeshAgent");
    }
    if (Movement) Movement->UpdateRate = c.AIUpdateInterval;
    // Health goes back to the configured value on each call, so calling this on a damaged enemy
    // heals it.
    Health = c.Health;
}

void Enemy::OnDisable() {
    PoolableObject::OnDisable();
    // Also covers an enemy that is deactivated without going through _Death.
    if (Agent) Agent->SetEnabled(false);
}

void Enemy::Death() {
    // _Death sets the flag before its first wait, so a second killing hit in the same frame
    // neither counts nor pays again.
    if (isDeath) return;
    StartCoroutine(_Death(gameObject()));
}

pf::Routine Enemy::_Death(pf::Ref<pf::GameObject> self) {
    // Everything up to the first wait runs inside Death, so the kill and a possible win are settled before it
    // returns.
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::ENEMY_DEAD);
    if (EnemySpawner* spawner = EnemySpawner::Instance()) spawner->KillEnemyCounter();
    // The reward goes to the temporary money of the level, not to the saved record.
    if (GameManager* gm = GameManager::Instance())
        gm->SetTempMoney(Checked::Add(gm->TempMoney(), kKillReward));
    ShowCoinPopup(transform().position(), kKillReward);
    isDeath = true;
    if (Movement)
        if (pf::Animator* anim = Movement->Animate().Get()) anim->Play("Death");
    if (Agent) Agent->SetEnabled(false);
    if (col) col->SetEnabled(false);
    if (sphereCol) sphereCol->SetEnabled(false);
    // The next spawn then starts a fresh movement routine.
    if (Movement) Movement->SetFollowCoroutine({});

    // Leaves the death animation half a second before the model starts to fade.
    co_await pf::WaitForSeconds{0.5f};
    Dissolve();
    // Dissolve returns at once, so this wait matches its 2-second tween; a shorter one would hide
    // the enemy half dissolved. The object goes inactive about 2.5 seconds after death.
    co_await pf::WaitForSeconds{2.f};
    // Deactivation hands the enemy back to its pool.
    if (pf::GameObject* go = self.Get()) go->SetActive(false);
}

namespace {
// The material's own parameter and the flag a renderer draws by move together.
void SetDissolve(pf::Renderer& r, float amount) {
    r.material.SetFloat(kDissolve, amount);
    r.flags.dissolve = amount;
}
}  // namespace

void Enemy::Dissolve() {
    // Each renderer gets its own tween, from its current amount up to 1.
    for (const auto& r : renderer)
        if (pf::Renderer* rend = r.Get())
            pf::Tweens::DOFloat(
                *rend, [](pf::Renderer& x) { return x.flags.dissolve; },
                [](pf::Renderer& x, float v) { SetDissolve(x, v); }, 1.f, 2.f);
}

// Sets the amount back at once, without a tween: a dead enemy ends at 1, and the same object is
// used again from the pool.
void Enemy::ResetDissolve() {
    for (const auto& r : renderer)
        if (pf::Renderer* rend = r.Get()) SetDissolve(*rend, 0.f);
}

void Enemy::ShowFrozen(bool frozen) {
    for (const auto& r : renderer)
        if (pf::Renderer* rend = r.Get()) rend->flags.frozen = frozen;
}

void Enemy::OnTriggerEnter(pf::Collider& other) {
    if (!other.CompareTag("Character") || isAttack) return;
    PlayerControl* pc = other.GetComponent<PlayerControl>();
    if (!pc) {
        MDL::LogWarning("'" + other.gameObject().name() + "' is tagged Character but has no PlayerControl");
        return;
    }
    Attack(other.gameObject(), *pc);
}

void Enemy::Attack(pf::Ref<pf::GameObject> go, pf::Ref<PlayerControl> pc) {
    GameManager* gm = GameManager::Instance();
    PlayerControl* target = pc.Get();
    if (!gm || !target || !go) return;
    // One grab at a time for the whole game, and none on an invulnerable character or outside
    // play.
    if (gm->grab.isAttacked() || target->isInvul || !gm->IsGameplay()) return;
    StartCoroutine(_Attack(go, pc));
}

pf::Routine Enemy::_Attack(pf::Ref<pf::GameObject> go, pf::Ref<PlayerControl> pc) {
    isAttack = true;
    if (Agent) Agent->SetEnabled(false);
    // Not checked for null because Attack has just done so and nothing has been awaited since.
    GameManager* gm = GameManager::Instance();
    // From here no other enemy can start a grab and the characters stop switching beams on.
    gm->grab.Begin();
    // Both characters lose their beam, not only the one being grabbed.
    for (const auto& control : gm->PlayerControls())
        if (PlayerControl* p = control.Get())
            if (Laser* beam = p->laserScript.Get()) beam->DisableLaser();
    if (Movement)
        if (pf::Animator* anim = Movement->Animate().Get()) anim->Play("Start");
    if (pf::GameObject* g = go.Get()) transform().LookAt(g->transform().position());
    if (PlayerControl* p = pc.Get())
        if (pf::GameObject* fx = p->thunderEffect.Get()) fx->SetActive(false);

    co_await pf::WaitForSeconds{0.3f};

    // The character is looked up again after the wait; if it is gone, only this call is skipped
    // and the enemy still recovers below.
    if (PlayerControl* p = pc.Get()) p->Attacked();
    isAttack = false;
    if (Agent) Agent->SetEnabled(true);
    // Does nothing while the movement routine started at spawn still runs.
    if (Movement) Movement->StartMove();
}
