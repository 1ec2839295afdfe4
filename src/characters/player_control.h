#pragma once
// One of the two characters: joystick running or walking by itself, facing the partner, switching the
// beam, its invulnerability, being grabbed and breaking free, and collecting pick-ups.
#include <memory>
#include <vector>

#include "base/enums.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/fields_fwd.h"
#include "platform/math.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/tween.h"

namespace pf {
class Template;
}
class Laser;
class PlayerSkin;

class PlayerControl : public pf::Component {
public:
    PlayerControl() { moments = kUpdate; }

    // In declaration order.
    float turnSmooth = 0.1f;
    float speed = 50;
    pf::Ref<pf::Transform> muzzle;
    Enums::PLAYER player = Enums::PLAYER_1;
    pf::Ref<PlayerSkin> playerSkin;
    std::vector<std::shared_ptr<const pf::Template>> Prefabs;
    uint32_t layers = 0;  // layer mask: a first hit on these layers counts as seeing the partner
    pf::Ref<pf::GameObject> laserGO;
    pf::Ref<Laser> laserScript;
    pf::Ref<pf::Transform> partnerMuzzle;
    pf::Ref<pf::Transform> lookPartner;
    pf::Ref<pf::Rigidbody> rb;
    pf::Ref<pf::Animator> anim;
    pf::Ref<pf::GameObject> dummy;
    pf::Ref<pf::GameObject> otherDummy;
    pf::Ref<pf::NavMeshAgent> agent;
    pf::Vec3 nextPos{0, 0, 0};
    pf::Ref<pf::GameObject> thunderEffect;
    std::vector<pf::Ref<pf::ParticleSystem>> thunder;
    pf::Ref<pf::GameObject> cam;
    bool isInvul = false;
    pf::Ref<pf::GameObject> invul;
    float timeRemaining = 0;  // invulnerability seconds left
    // The warning round the character's feet, shown while an enemy is within kWarnDistance of it (before
    // it can grab), so the player sees a threat to either character coming.
    pf::Ref<pf::GameObject> warning;
    bool threatened = false;
    static constexpr float kWarnDistance = 2.6f;  // [units] centre to centre; a grab starts at about 0.9

    void SetLookPartner(pf::Ref<pf::Transform> t) { lookPartner = t; }
    void SetPartnerMuzzle(pf::Ref<pf::Transform> t) { partnerMuzzle = t; }
    pf::Ref<Laser> LaserScript() const { return laserScript; }
    void SetLaserScript(pf::Ref<Laser> l) { laserScript = l; }
    pf::Ref<pf::NavMeshAgent> Agent() const { return agent; }
    void SetAgent(pf::Ref<pf::NavMeshAgent> a) { agent = a; }
    void SetNextPos(pf::Vec3 p) { nextPos = p; }
    pf::Ref<pf::Animator> Anim() const { return anim; }
    void SetAnim(pf::Ref<pf::Animator> a) { anim = a; }

    // Control.
    void SeeEachOther(PlayerControl& pc2);
    void InitLaser();
    void DisableLaser();
    bool CheckEntity() const;
    pf::Vec3 GetPlayerPosition() const;
    pf::Vec3 RandomNavmeshLocation(pf::Vec3 otherCharPos, float radius) const;
    float Move(pf::Vec3 move);
    void Rotate(float targetAngle);

    // Grab, escape and pick-ups.
    void Attacked();
    void CanTap();
    void DoneAttack(bool isSuccess);
    void CallThunder();
    void StartInvul();
    void DisableThunder();
    void EnableThunder();

    void Awake() override;
    void Update() override;
    // Whether a live, moving enemy is within kWarnDistance, and the warning shown to match.
    void UpdateWarning(bool inPlay);
    void OnTriggerEnter(pf::Collider& other) override;

    static void Reflect(pf::TypeInfoBuilder<PlayerControl>& b);

    // Looks up now what play asks for every frame (the main camera), so that the first moves search nothing.
    void ReadyForPlay() { (void)MainCamera(); }

private:
    // The main camera as last found: the scene-wide lookup is too dear for every frame.
    pf::Camera* MainCamera();

    int Prefab = 0;
    pf::Ref<pf::Camera> mainCamera_;
    // The camera's swoop onto this character; a quick escape ends it before the zoom-out starts.
    pf::Tween swoop_;
    // Headway towards the walking goal: the nearest the marker has come to `nextPos`, and the game time
    // since it last came nearer. A partner that makes none for a while takes a new goal.
    pf::Vec3 headwayGoal_{0};
    float goalNearest_ = 0;
    float goalStalled_ = 0;
};
