#include "characters/player_control.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/mdl.h"
#include "characters/laser.h"
#include "content/audio_manager.h"
#include "content/particle_manager.h"
#include "core/game_manager.h"
#include "core/motion.h"
#include "enemies/enemy.h"
#include "enemies/enemy_spawner.h"
#include "enemies/object_pool.h"
#include "platform/assert.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/mathf.h"
#include "platform/random.h"
#include "platform/template.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/ui_gameplay.h"
#include "screens/ui_manager.h"

namespace {

constexpr pf::Quat kNoRotation{1, 0, 0, 0};
// Enough for every enemy and pick-up that can stand within a thunder's reach.
constexpr size_t kThunderCapacity = 64;
// The jolts of a grab and of the thunder: world units at their strongest, real seconds to fade.
// A pick-up's effect is one the particle manager keeps built, so taking one reaches no heap.
constexpr bool PickUpEffectsKeptReady() {
    for (const PickUpKind& kind : kPickUpKinds)
        if (std::find_if(ParticleManager::kEffects.begin(), ParticleManager::kEffects.end(),
                         [&](const char* e) { return std::string_view(e) == kind.effect; }) ==
            ParticleManager::kEffects.end())
            return false;
    return true;
}
static_assert(PickUpEffectsKeptReady(), "every pick-up's effect is in ParticleManager::kEffects");

constexpr float kGrabShake = 0.12f;
constexpr float kThunderShake = 0.2f;
constexpr float kShakeSeconds = 0.35f;
// Game seconds without headway after which the partner gives its goal up: an enemy standing in a corridor
// between it and the goal, or a goal beyond reach, would otherwise hold it in place for good.
constexpr float kGoalGiveUpSeconds = 1.5f;
// Coming nearer by less than this is no headway (an agent pressed against another jitters in place).
constexpr float kGoalHeadway = 0.1f;

bool IsZero(const pf::Vec3& v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// The screen manager, when the scene has one. Boards without screens (tools, tests) have none, and asking
// Instance would make one whose first frame boots the whole game. Only asked on rare events, never per frame.
UIManager* Screens() {
    return UIManager::Existing();
}

UIGameplay* Hud() {
    UIManager* ui = Screens();
    return ui ? ui->uiGameplay.Get() : nullptr;
}

void StartEffect(std::string name, pf::Vec3 pos, pf::Quat rot, float time) {
    ParticleManager* pm = ParticleManager::Instance();
    pm->StartCoroutine(pm->_StartParticle(std::move(name), pos, rot, time, {},
                                          ParticleManager::Placement::PositionRotation));
}

// One life gone; the level is lost on the last one unless it has just been won. The last heart is heard as
// the level's end (FinishGame), not as one more heart.
void LoseLife(GameManager& gm) {
    gm.lives -= 1;
    if (UIGameplay* hud = Hud()) hud->EraseHeart(gm.lives);
    if (gm.lives == 0 && !gm.isWin) {
        gm.FinishGame(false);
        return;
    }
    AudioManager::Instance()->PlaySFX(SFX::HEART_LOST);
}

}  // namespace

// --- control -------------------------------------------------------------------------------------------------

void PlayerControl::Awake() {
    rb = GetComponent<pf::Rigidbody>();
    anim = GetComponentInChildren<pf::Animator>();
    agent = GetComponentInChildren<pf::NavMeshAgent>();
    thunder.clear();
    if (thunderEffect) {
        std::vector<pf::ParticleSystem*> found;
        thunderEffect->GetComponentsInChildren(found, true);
        thunder.assign(found.begin(), found.end());
    }
    // The marker stays apart from the character's hierarchy so it never turns with the body.
    dummy = &gameObject().scene().CreateObject("Dum");
}

void PlayerControl::SeeEachOther(PlayerControl& pc2) {
    partnerMuzzle = pc2.muzzle;
    lookPartner = &pc2.transform();
    otherDummy = pc2.dummy;

    pc2.partnerMuzzle = muzzle;
    pc2.lookPartner = &transform();
    pc2.otherDummy = dummy;

    InitLaser();
    pc2.InitLaser();

    if (laserScript) laserScript->partnerMuzzle = pc2.muzzle;
    if (pc2.laserScript) pc2.laserScript->partnerMuzzle = muzzle;
}

void PlayerControl::InitLaser() {
    if (pf::GameObject* old = laserGO.Get()) gameObject().scene().Destroy(*old);
    laserGO.Reset();
    laserScript.Reset();

    const bool haveTemplate = Prefab >= 0 && size_t(Prefab) < Prefabs.size() && Prefabs[size_t(Prefab)];
    if (!haveTemplate || !muzzle) {
        MDL::LogError("PlayerControl on '" + gameObject().name() +
                      "': set 'muzzle' and a beam template in 'Prefabs' (the character gets no beam)");
        return;
    }
    pf::Transform& m = *muzzle;
    pf::GameObject& go = pf::Instantiate(*Prefabs[size_t(Prefab)], m.position(), m.rotation());
    laserGO = &go;
    go.transform().SetParent(&transform(), true);
    laserScript = go.GetComponent<Laser>();
    if (laserScript)
        laserScript->DisableLaser();
    else
        MDL::LogError("the beam template of '" + gameObject().name() + "' has no Laser component");
    // Under the muzzle the beam follows the weapon and points along its forward axis.
    go.transform().SetParent(&m, true);
}

void PlayerControl::DisableLaser() {
    if (Laser* l = laserScript.Get()) l->DisableLaser();
}

bool PlayerControl::CheckEntity() const {
    return GameManager::Instance()->player == player;
}

pf::Vec3 PlayerControl::GetPlayerPosition() const {
    const auto& players = GameManager::Instance()->Players();
    const pf::Ref<pf::Transform>& other = players[player == Enums::PLAYER_1 ? 1 : 0];
    return other ? other->position() : pf::Vec3(0);
}

pf::Vec3 PlayerControl::RandomNavmeshLocation(pf::Vec3 otherCharPos, float radius) const {
    const pf::Vec3 candidate = otherCharPos + pf::Random::InsideUnitSphere() * radius;
    pf::NavMeshHit hit;
    if (pf::NavMesh::SamplePosition(candidate, hit, radius, 1)) return hit.position;
    return pf::Vec3(0);
}

float PlayerControl::Move(pf::Vec3 move) {
    // Direction only: the smallest deflection runs at full speed.
    pf::Vec3 d(move.x, 0, move.z);
    const float len = glm::length(d);
    d = len > 0 ? d / len : pf::Vec3(0);
    float heading = std::atan2(d.x, d.z) * pf::kRad2Deg;
    if (pf::Camera* camera = MainCamera()) heading += camera->transform().eulerAngles().y;
    const pf::Vec3 dir = pf::QuatFromEuler({0, heading, 0}) * pf::kForward;
    if (pf::Rigidbody* body = rb.Get()) body->SetVelocity({dir.x * speed, body->velocity().y, dir.z * speed});
    return heading;
}

pf::Camera* PlayerControl::MainCamera() {
    pf::Camera* c = mainCamera_.Get();
    // Looked up again only once the cached one is gone or switched off.
    if (!c || !c->isActiveAndEnabled()) {
        c = pf::Camera::main();
        mainCamera_ = c;
    }
    return c;
}

void PlayerControl::Rotate(float targetAngle) {
    const float dt = pf::Time::DeltaTime();
    const float yaw = pf::SmoothDampAngle(transform().eulerAngles().y, targetAngle, turnSmooth, dt,
                                          std::numeric_limits<float>::infinity(), dt);
    transform().SetRotation(pf::QuatFromEuler({0, yaw, 0}));
}

void PlayerControl::UpdateWarning(bool inPlay) {
    bool near = false;
    if (const EnemySpawner* spawner = inPlay ? EnemySpawner::Existing() : nullptr) {
        const pf::Vec3 own = transform().position();
        // The pooled enemies only: a few dozen objects, never the scene.
        for (const auto& [key, pool] : spawner->EnemyObjectPools) {
            if (!pool || near) continue;
            for (const pf::Ref<pf::GameObject>& ref : pool->allObjectPools) {
                const pf::GameObject* go = ref.Get();  // resolved once
                if (!go || !go->activeInHierarchy()) continue;
                // The distance first: most enemies are far, and it is cheaper than finding the Enemy.
                const pf::Vec3 d = go->transform().position() - own;
                if (!(d.x * d.x + d.z * d.z < kWarnDistance * kWarnDistance)) continue;
                const Enemy* e = go->GetComponent<Enemy>();
                if (!e || e->isDeath || e->isAttack || (e->mat && e->mat->flags.frozen)) continue;
                near = true;
                break;
            }
        }
    }
    threatened = near;
    if (pf::GameObject* w = warning.Get()) {
        if (w->activeSelf() != near) w->SetActive(near);
        if (near) {  // breathes quickly, so it catches the eye at the edge of sight
            const float s = 2.1f + 0.25f * std::sin(float(pf::Time::UnscaledTime()) * 11.f);
            w->transform().SetLocalScale({s, 1, s});
        }
    }
}

void PlayerControl::Update() {
    GameManager& gm = *GameManager::Instance();

    // Invulnerability: a countdown that reaches zero ends on the same frame.
    if (isInvul && timeRemaining > 0) timeRemaining -= pf::Time::DeltaTime();
    if (isInvul && timeRemaining <= 0) {
        isInvul = false;
        if (invul) invul->SetActive(false);
        gm.SetTransparancyCharacter(false, 0.5f);
    }

    // Marker under the character, facing the partner's marker.
    pf::GameObject* mark = dummy.Get();
    if (mark) {
        const pf::Vec3 own = transform().position();
        mark->transform().SetPosition({own.x, 0.2f, own.z});
        if (pf::GameObject* other = otherDummy.Get()) mark->transform().LookAt(other->transform().position());
    }

    UpdateWarning(gm.IsGameplay() && !gm.grab.isAttacked());
    if (!gm.IsGameplay()) return;

    const bool steered = CheckEntity();
    const float distance = muzzle && partnerMuzzle
                               ? glm::distance(muzzle->position(), partnerMuzzle->position())
                               : std::numeric_limits<float>::infinity();

    // Line of sight from marker to marker; only the first hit counts.
    bool sees = false;
    pf::GameObject* other = otherDummy.Get();
    if (distance <= gm.MAX_LENGTH && mark && other) {
        pf::RaycastHit hit;
        if (pf::Physics::Raycast(mark->transform().position(), -other->transform().forward(), hit))
            if (pf::Collider* col = hit.collider.Get()) sees = (layers >> col->gameObject().layer()) & 1u;
    }

    pf::Vec3 move(0);
    pf::Rigidbody* body = rb.Get();
    if (steered) {
        if (body && anim) {
            const pf::Vec3 local = transform().InverseTransformDirection(body->velocity());
            anim->SetFloat("x", local.x);
            anim->SetFloat("z", local.z);
        }
        move = {pf::Input::GetAxis("Horizontal"), 0, pf::Input::GetAxis("Vertical")};
    } else if (pf::NavMeshAgent* nav = agent.Get()) {
        if (anim) {
            const pf::Vec3 local = transform().InverseTransformDirection(nav->velocity());
            anim->SetFloat("x", local.x * 0.5f);
            anim->SetFloat("z", local.z * 0.5f);
        }
        const float toGoal = mark ? glm::distance(mark->transform().position(), nextPos) : 0.f;
        if (nextPos != headwayGoal_) {  // a goal set from outside (a reset, a finish): measured afresh
            headwayGoal_ = nextPos;
            goalNearest_ = toGoal;
            goalStalled_ = 0;
        } else if (toGoal < goalNearest_ - kGoalHeadway) {
            goalNearest_ = toGoal;
            goalStalled_ = 0;
        } else {
            goalStalled_ += pf::Time::DeltaTime();
        }
        if (IsZero(nextPos) || (mark && toGoal <= 1.f) || goalStalled_ >= kGoalGiveUpSeconds) {
            const pf::Vec3 candidate = RandomNavmeshLocation(GetPlayerPosition(), 7.f);
            pf::NavMeshHit snap;
            if (pf::NavMesh::SamplePosition(candidate, snap, 3.f, pf::NavMesh::AllAreas)) {
                nextPos = snap.position;
                nav->SetIsStopped(false);
                nav->SetDestination(nextPos);
                headwayGoal_ = nextPos;
                goalNearest_ = mark ? glm::distance(mark->transform().position(), nextPos) : 0.f;
                goalStalled_ = 0;
            }
        }
    }

    Laser* beam = laserScript.Get();
    if (sees && lookPartner && !gm.grab.isAttacked()) {
        if (distance >= 2.f && steered) {
            if (beam) beam->EnableLaser();
            AudioManager::Instance()->PlayLaser();
        } else {
            if (steered) AudioManager::Instance()->StopLaser();
            if (beam) beam->DisableLaser();
        }
        transform().LookAt(lookPartner->position());
        // Strafe: keep facing the partner while running.
        if (!IsZero(move)) {
            Move(move);
            return;
        }
        if (body) body->SetVelocity(pf::Vec3(0));
    } else if (sees) {
        // A grab is in progress: nobody moves.
    } else {
        if (steered) {
            AudioManager::Instance()->StopLaser();
            if (beam) beam->DisableLaser();
        }
        if (!IsZero(move)) {
            Rotate(Move(move));
            return;
        }
        if (body) body->SetVelocity(pf::Vec3(0));
    }
}

// --- grab, escape and pick-ups -------------------------------------------------------------------------------

void PlayerControl::Attacked() {
    GameManager& gm = *GameManager::Instance();
    if (rb) rb->SetVelocity(pf::Vec3(0));
    DisableLaser();
    AudioManager::Instance()->StopLaser();
    AudioManager::Instance()->PlaySFX(SFX::GRAB);
    gm.StartSpecialEffect();
    CanTap();
    if (anim) anim->Play("Scared");
    ShakeCamera(kGrabShake, kShakeSeconds);
    // The swoop runs on real time: the game itself is nearly stopped. Reduced motion keeps the overview.
    if (gm.cam && dummy && !Motion::Reduced()) {
        const pf::Vec3 d = dummy->transform().position();
        swoop_ = pf::Tweens::DOMove(gm.cam->transform(), {d.x, d.y + 5.f, d.z + 3.f}, 1.5f).SetUpdate(true);
    }
}

void PlayerControl::CanTap() {
    if (UIManager* ui = Screens(); ui && ui->tap) ui->tap->gameObject().SetActive(true);
    GameManager::Instance()->grab.Hold(this);
}

void PlayerControl::DoneAttack(bool isSuccess) {
    // Seven quick taps can come before the 1.5 s swoop has landed; left running, it would outlast the 1 s
    // zoom-out and leave the camera in close-up for the rest of the level.
    swoop_.Kill();
    // The outcome waits for the camera to be back: until then the grab holds and time stays slowed.
    GameManager::Instance()->ZoomOutCamera(1.f, [self = pf::Ref<PlayerControl>(this), isSuccess] {
        PlayerControl* c = self.Get();
        GameManager& gm = *GameManager::Instance();
        if (c) {
            if (Laser* beam = c->laserScript.Get()) beam->EnableLaser();
        }
        gm.StopSpecialEffect();
        gm.grab.End();
        if (!c) return;
        if (c->anim) c->anim->Play("Walk");
        if (isSuccess) {
            c->CallThunder();
            return;
        }
        c->StartInvul();
        LoseLife(gm);
    });
}

void PlayerControl::CallThunder() {
    GameManager& gm = *GameManager::Instance();
    AudioManager::Instance()->PlaySFX(SFX::THUNDER);
    const pf::Vec3 at = dummy ? dummy->transform().position() : transform().position();
    StartEffect("FXThunder", {at.x, 0.35f, at.z}, kNoRotation, 3.f);
    ShakeCamera(kThunderShake, kShakeSeconds);

    // Kills first, then the life: a thunder that clears the stage wins it even on the last life.
    std::array<pf::Collider*, kThunderCapacity> found{};
    const int n = std::min(pf::Physics::OverlapSphere(at, 3.f, found), int(found.size()));
    // Deaths switch colliders and may end the level; hold references, not pointers, across them.
    std::array<pf::Ref<pf::Collider>, kThunderCapacity> hits;
    for (int i = 0; i < n; ++i) hits[size_t(i)] = found[size_t(i)];
    for (int i = 0; i < n; ++i) {
        pf::Collider* col = hits[size_t(i)].Get();
        if (!col || !col->gameObject().CompareTag("Enemy")) continue;
        Enemy* enemy = col->gameObject().GetComponent<Enemy>();
        PF_ASSERT(enemy, "objects tagged \"Enemy\" carry an Enemy component");
        if (enemy) enemy->Death();
    }

    LoseLife(gm);
}

void PlayerControl::StartInvul() {
    if (invul) invul->SetActive(true);
    isInvul = true;
    timeRemaining = KindOf(Enums::POWERUPTYPE::INVUL).seconds;
}

void PlayerControl::DisableThunder() {
    for (const auto& ref : thunder)
        if (pf::ParticleSystem* ps = ref.Get(); ps && ps->isPlaying()) ps->Stop();
}

void PlayerControl::EnableThunder() {
    // The counterpart of DisableThunder: starts the effects that are stopped, leaves playing ones alone.
    for (const auto& ref : thunder)
        if (pf::ParticleSystem* ps = ref.Get(); ps && !ps->isPlaying()) ps->Play();
}

void PlayerControl::OnTriggerEnter(pf::Collider& other) {
    GameManager& gm = *GameManager::Instance();
    // Pick-ups touched during a freeze stay on the board for later.
    if (gm.timerStartFreeze) return;

    pf::GameObject& pickUp = other.gameObject();
    const PickUpKind* kind = PickUpKindOfTag(pickUp.tag());
    if (!kind) return;
    AudioManager::Instance()->PlaySFX(SFX::COLLECT);
    pickUp.SetActive(false);
    switch (kind->type) {
        case Enums::POWERUPTYPE::INVUL:
            for (const auto& pc : gm.PlayerControls())
                if (pc) pc->StartInvul();
            gm.SetTransparancyCharacter(true, 0.5f);
            break;
        case Enums::POWERUPTYPE::LASERBEAM:
            gm.StartLaser();
            if (Laser* beam = laserScript.Get()) beam->SetLaserWidth(true);
            break;
        case Enums::POWERUPTYPE::FREEZE:
            gm.StartFreeze();
            break;
    }
    const pf::Vec3 at = dummy ? dummy->transform().position() : transform().position();
    StartEffect(kind->effect, at, pf::QuatFromEuler({-90.f, 0, 0}), 1.f);
    if (UIGameplay* hud = Hud()) hud->SetTextEffect(kind->label);
}
