#pragma once
// Small pieces built in code for the character and beam tests: enemies as the beam and the thunder see them,
// pick-ups, and a free-standing beam with its end effect.
#include <string>

#include "characters/laser.h"
#include "enemies/enemy.h"
#include "enemies/enemy_spawner.h"
#include "platform/layers.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace chars {

// An enemy standing at `at`: a solid box on the "Enemy" layer, tagged "Enemy", switched off when it dies.
// `height` is the box's, standing on the ground.
inline Enemy& MakeEnemy(pf::Vec3 at, const std::string& name = "Enemy", float height = 1.6f) {
    pf::Scene& scene = pf::Scene::Current();
    pf::GameObject& go = scene.CreateObjectForConstruction(name);
    go.transform().SetPosition(at);
    go.SetTag("Enemy");
    go.SetLayer(pf::Layers::NameToLayer("Enemy"));
    pf::BoxCollider& box = go.AddComponent<pf::BoxCollider>();
    box.size = {0.6f, height, 0.6f};
    box.center = {0, height / 2, 0};
    Enemy& e = go.AddComponent<Enemy>();
    e.col = &box;
    scene.Awaken(go);
    return e;
}

// A pick-up trigger with the given tag, on the "PickUp" layer.
inline pf::GameObject& MakePickUp(pf::Vec3 at, const std::string& tag) {
    pf::Scene& scene = pf::Scene::Current();
    pf::GameObject& go = scene.CreateObjectForConstruction("PickUp " + tag);
    go.transform().SetPosition(at);
    go.SetTag(tag);
    go.SetLayer(pf::Layers::NameToLayer("PickUp"));
    pf::SphereCollider& s = go.AddComponent<pf::SphereCollider>();
    s.isTrigger = true;
    s.radius = 0.5f;
    s.center = {0, 0.5f, 0};
    scene.Awaken(go);
    return go;
}

// Tells the spawner how many enemies are alive and that the stage still has `left` to spawn, so kills are
// counted against a known stage.
inline void StageState(int alive, int left) {
    EnemySpawner& s = *EnemySpawner::Instance();
    s.totalEnemyToSpawn = 10;
    s.totalCurrentSpawn = 10 - left;
    s.spawnedEnemies = alive;
}

// A beam standing on its own at `at`, looking along `facing`: line drawing, one effect of its own and a
// "HitEffect" child with one effect, as the beam template has them. Effects do not play on creation.
struct FreeBeam {
    pf::Ref<Laser> laser;
    pf::Ref<pf::LineRenderer> line;
    pf::Ref<pf::GameObject> hitEffect;
    pf::Ref<pf::ParticleSystem> ownEffect;
    pf::Ref<pf::ParticleSystem> hitFx;
};

inline FreeBeam MakeFreeBeam(pf::Vec3 at, pf::Vec3 facing, pf::Transform* partnerMuzzle,
                             float maxLength = 10) {
    pf::Scene& scene = pf::Scene::Current();
    pf::GameObject& go = scene.CreateObjectForConstruction("Laser");
    go.transform().SetPosition(at);
    go.transform().SetForward(facing);
    FreeBeam b;
    pf::LineRenderer& line = go.AddComponent<pf::LineRenderer>();
    line.material.shader = "Beam";
    b.line = &line;
    pf::ParticleSystem& own = go.AddComponent<pf::ParticleSystem>();
    own.playOnAwake = false;
    b.ownEffect = &own;
    pf::GameObject& end = scene.CreateObjectForConstruction("HitEffect", &go.transform());
    pf::ParticleSystem& fx = end.AddComponent<pf::ParticleSystem>();
    fx.playOnAwake = false;
    b.hitFx = &fx;
    b.hitEffect = &end;
    Laser& laser = go.AddComponent<Laser>();
    laser.HitEffect = &end;
    laser.MaxLength = maxLength;
    laser.partnerMuzzle = partnerMuzzle;
    b.laser = &laser;
    scene.Awaken(go);
    return b;
}

// A solid box on the "Character" layer with a muzzle child, standing where the partner would.
inline pf::Transform& MakePartner(pf::Vec3 at) {
    pf::Scene& scene = pf::Scene::Current();
    pf::GameObject& go = scene.CreateObjectForConstruction("Partner");
    go.transform().SetPosition(at);
    go.SetTag("Character");
    go.SetLayer(pf::Layers::NameToLayer("Character"));
    pf::BoxCollider& box = go.AddComponent<pf::BoxCollider>();
    box.size = {0.6f, 1.6f, 0.6f};
    box.center = {0, 0.8f, 0};
    pf::GameObject& muzzle = scene.CreateObjectForConstruction("Muzzle", &go.transform());
    muzzle.transform().SetLocalPosition({0, 1, 0});
    scene.Awaken(go);
    return muzzle.transform();
}

}  // namespace chars
