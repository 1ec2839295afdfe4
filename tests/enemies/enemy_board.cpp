/*
 * Builds the pieces that enemy tests run on: walkable ground, enemies, pick-ups, pools of both,
 * and option sets for the shared board. The pools take a factory that builds one object under the
 * pool's holder, and each factory follows one order: create the object unawakened, set its
 * components and fields, then awaken it. An enemy pool makes one configuration and shares it among
 * its enemies.
 */
#include "enemies/enemy_board.h"

#include <memory>

namespace enemy_board {

pf::GameObject& MakeGround(pf::Vec3 size, pf::Vec3 center) {
    pf::GameObject& go = pf::Scene::Current().CreateObject("Ground");
    // `center` is the middle of the top face, so the object drops by half the height: a size.y of
    // 1 at height 0 puts it at -0.5 and its top at 0.
    go.transform().SetPosition(center + pf::Vec3(0, -size.y * 0.5f, 0));
    auto& src = go.AddComponent<pf::NavMeshSource>();
    src.size = size;
    return go;
}

pf::GameObject* MakeEnemy(pf::Transform& holder, pf::Vec3 position, pf::Quat rotation,
                          std::shared_ptr<const EnemyConfig> config, std::string name) {
    pf::Scene& scene = pf::Scene::Current();
    pf::GameObject& go = scene.CreateObjectForConstruction(std::move(name), &holder);
    go.SetTag("Enemy");
    go.SetLayer(pf::Layers::NameToLayer("Enemy"));
    go.transform().SetPosition(position);
    go.transform().SetRotation(rotation);
    auto& agent = go.AddComponent<pf::NavMeshAgent>();
    go.AddComponent<pf::Animator>();
    auto& body = go.AddComponent<pf::CapsuleCollider>();
    auto& trigger = go.AddComponent<pf::SphereCollider>();
    trigger.isTrigger = true;
    trigger.radius = 0.6f;
    go.AddComponent<pf::Rigidbody>().isKinematic = true;
    auto& movement = go.AddComponent<EnemyMovement>();
    auto& look = go.AddComponent<pf::Renderer>();
    look.material.shader = "Dissolve";
    look.material.SetFloat("_DissolveValue1", 0);
    pf::GameObject& freeze = scene.CreateObjectForConstruction("Freeze", &go.transform());
    // Switched off before the enemy awakens, so a new enemy starts without its freeze effect
    // showing.
    freeze.SetActive(false);
    movement.freezeEffect = freeze;
    auto& enemy = go.AddComponent<Enemy>();
    enemy.Movement = movement;
    enemy.Agent = agent;
    enemy.col = body;
    enemy.sphereCol = trigger;
    enemy.enemyConfig = std::move(config);
    enemy.renderer = {look};
    // `config` has been moved from by now, so the kind is read through the enemy's own pointer. A
    // null configuration leaves the movement's default kind.
    if (enemy.enemyConfig) movement.enemyType = enemy.enemyConfig->enemyType;
    // Comes last: components awakened earlier would see unset references and no configuration.
    scene.Awaken(go);
    return &go;
}

std::shared_ptr<const EnemyConfig> Config(Enums::EnemyType type, float speed) {
    auto c = std::make_shared<EnemyConfig>();
    c->enemyType = type;
    c->Speed = speed;
    return c;
}

std::shared_ptr<ObjectPool> EnemyPool(Enums::EnemyType type, int size) {
    auto config = Config(type);
    const std::string name = std::string("Enemy_") + std::string(ToString(type));
    return ObjectPool::CreateInstance(
        name,
        [config, name](pf::Transform& holder, pf::Vec3 p, pf::Quat r) {
            return MakeEnemy(holder, p, r, config, name);
        },
        size);
}

std::shared_ptr<ObjectPool> PowerUpPool(Enums::POWERUPTYPE type, int size) {
    return ObjectPool::CreateInstance(
        "PowerUp",
        [type](pf::Transform& holder, pf::Vec3 p, pf::Quat r) -> pf::GameObject* {
            pf::Scene& scene = pf::Scene::Current();
            pf::GameObject& go = scene.CreateObjectForConstruction("PowerUp", &holder);
            go.transform().SetPosition(p);
            go.transform().SetRotation(r);
            go.AddComponent<pf::SphereCollider>().isTrigger = true;
            go.AddComponent<PowerUp>().POWERUPTYPE = type;
            scene.Awaken(go);
            return &go;
        },
        size);
}

// Only these four options are changed; the others keep the defaults of board::Options.
board::Options Quiet() {
    board::Options o;
    o.characters = false;
    o.beams = false;
    o.scenery = false;
    o.boot = false;
    return o;
}

board::Options WithCharacters() {
    board::Options o = Quiet();
    o.characters = true;
    return o;
}

}  // namespace enemy_board
