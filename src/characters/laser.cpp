#include "characters/laser.h"


#include "base/mdl.h"
#include "content/particle_manager.h"
#include "core/game_manager.h"
#include "enemies/enemy.h"
#include "platform/assert.h"
#include "platform/layers.h"
#include "platform/physics.h"

namespace {

void StopPlaying(const std::vector<pf::Ref<pf::ParticleSystem>>& effects) {
    for (const auto& ref : effects)
        if (pf::ParticleSystem* ps = ref.Get(); ps && ps->isPlaying()) ps->Stop();
}

void Gather(const pf::GameObject& root, std::vector<pf::Ref<pf::ParticleSystem>>& out) {
    // Effects may be authored switched off; they still belong to the beam.
    std::vector<pf::ParticleSystem*> found;
    root.GetComponentsInChildren(found, true);
    out.assign(found.begin(), found.end());
}

}  // namespace

void Laser::Awake() {
    lineLaser = GetComponent<pf::LineRenderer>();
    Gather(gameObject(), Effects);
    if (HitEffect) Gather(*HitEffect, Hit);
    LayersToKill = pf::Layers::GetMask(std::span<const std::string>(killableLayers));
    if (!lineLaser)
        MDL::LogWarning("Laser on '" + gameObject().name() + "' has no LineRenderer: nothing is drawn");
}

void Laser::Update() {
    pf::LineRenderer* line = lineLaser.Get();
    // Outside a level the beam stays hidden whatever its state.
    if (!partnerMuzzle || !GameManager::Instance()->IsGameplay()) {
        if (line) line->SetEnabled(false);
        return;
    }
    // Tiling computed last frame: the drawn length is only known after this frame's ray.
    if (line) {
        line->material.SetTextureScale("_MainTex", {Length.x, Length.y});
        line->material.SetTextureScale("_Noise", {Length.z, Length.w});
    }
    if (!line || UpdateSaver) return;

    pf::Transform& self = transform();
    const pf::Vec3 p = self.position();
    const pf::Vec3 forward = self.forward();
    line->SetPosition(0, p);

    pf::RaycastHit hit;
    if (pf::Physics::Raycast(p, forward, hit, MaxLength, layers)) {
        // Whatever was hit, the beam is drawn to the partner: the ray only decides what dies.
        const pf::Vec3 m = partnerMuzzle->position();
        line->SetPosition(1, m);
        if (pf::GameObject* end = HitEffect.Get()) {
            end->transform().SetPosition(m + hit.normal * HitOffset);
            end->transform().SetRotation(pf::Quat(1, 0, 0, 0));
        }
        for (const auto& ref : Effects)
            if (pf::ParticleSystem* ps = ref.Get(); ps && !ps->isPlaying()) ps->Play();
        const float length = glm::distance(p, m);
        Length.x = MainTextureLength * length;
        Length.z = NoiseTextureLength * length;

        pf::Collider* col = hit.collider.Get();
        if (col && ((LayersToKill >> col->gameObject().layer()) & 1u)) {
            const pf::Vec3 at = hit.transform ? hit.transform->position() : hit.point;
            ParticleManager::Instance()->StartParticle("Hit", {at.x, 0.35f, at.z}, pf::Quat(1, 0, 0, 0),
                                                       0.5f);
            Enemy* enemy = col->gameObject().GetComponent<Enemy>();
            PF_ASSERT(enemy, "an object on a killable layer carries an Enemy component");
            if (enemy) enemy->Death();
        }
    } else {
        const pf::Vec3 e = p + forward * MaxLength;
        line->SetPosition(1, e);
        if (pf::GameObject* end = HitEffect.Get()) end->transform().SetPosition(e);
        StopPlaying(Hit);
        const float length = glm::distance(p, e);
        Length.x = MainTextureLength * length;
        Length.z = NoiseTextureLength * length;
    }

    if (!line->enabled() && !LaserSaver) {
        LaserSaver = true;
        line->SetEnabled(true);
    }
}

void Laser::SetLaserWidth(bool isStart) {
    const float width = isStart ? kLongBeamWidth : kWidth;
    if (pf::LineRenderer* line = lineLaser.Get()) {
        line->startWidth = width;
        line->endWidth = width;
    }
}

void Laser::DisableLaser() {
    if (pf::LineRenderer* line = lineLaser.Get()) line->SetEnabled(false);
    UpdateSaver = true;
    StopPlaying(Effects);
    StopPlaying(Hit);
}

void Laser::EnableLaser() {
    pf::LineRenderer* line = lineLaser.Get();
    if (line) {
        // Switched on after this frame's ray (the character updates after its beam), the line would show the
        // ends of whenever it was last drawn: join the muzzles now, the ray decides from the next frame.
        if (UpdateSaver && partnerMuzzle) {
            line->SetPosition(0, transform().position());
            line->SetPosition(1, partnerMuzzle->position());
        }
        line->SetEnabled(true);
    }
    UpdateSaver = false;
}
