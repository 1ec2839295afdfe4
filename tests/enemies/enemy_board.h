#pragma once
// The enemy tests' board: the shared board built in code, with enemies and pick-ups made the way template
// instantiation makes them (fields set, then awakened) until the authored templates are used.
#include <memory>
#include <string>

#include "common/board_fixture.h"
#include "core/game_manager.h"
#include "enemies/enemy.h"
#include "enemies/enemy_config.h"
#include "enemies/enemy_movement.h"
#include "enemies/enemy_spawner.h"
#include "enemies/object_pool.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/layers.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/render.h"

namespace enemy_board {

// A walkable box whose top face is at y = 0, centred on the origin.
pf::GameObject& MakeGround(pf::Vec3 size = {16, 1, 16}, pf::Vec3 center = {0, 0, 0});

// An enemy as its template describes it: agent, animator, a solid collider and a trigger, a kinematic body,
// movement, a dissolving renderer, a freeze effect child, and the Enemy wired to all of them.
pf::GameObject* MakeEnemy(pf::Transform& holder, pf::Vec3 position, pf::Quat rotation,
                          std::shared_ptr<const EnemyConfig> config, std::string name);

std::shared_ptr<const EnemyConfig> Config(Enums::EnemyType type, float speed = 1.f);

std::shared_ptr<ObjectPool> EnemyPool(Enums::EnemyType type, int size = 15);

std::shared_ptr<ObjectPool> PowerUpPool(Enums::POWERUPTYPE type, int size = 5);

// Options of the shared board for enemy tests: ground, camera, resource holder and game manager only, so no
// character walks into the enemies or beams them down unless a test asks for characters.
board::Options Quiet();

// The two characters, standing still without beams.
board::Options WithCharacters();

// The shared board, plus the spawner with code-built pools for the three kinds of enemy and of pick-up.
struct Board {
    pf::Engine engine;
    board::Board base;
    GameManager* gm = nullptr;
    EnemySpawner* spawner = nullptr;

    explicit Board(const board::Options& options = Quiet(), uint64_t seed = 7) {
        pf::Prefs::Use(nullptr);
        pf::Random::InitState(seed);
        base = board::Build(options);
        gm = base.gm.Get();
        spawner = &engine.scene.CreateObject("EnemySpawner").AddComponent<EnemySpawner>();
        for (const EnemyKind& k : kEnemyKinds) spawner->EnemyObjectPools[int(k.type)] = EnemyPool(k.type);
        for (const PickUpKind& k : kPickUpKinds) spawner->BuffObjectPools[int(k.type)] = PowerUpPool(k.type);
        engine.Step();  // the mesh is built at the start of a frame
    }
    ~Board() { pf::Prefs::Use(nullptr); }

    // Switches the ground's navigation source; the mesh follows at the start of the next frame.
    void SetGround(bool walkable) { base.ground->GetComponent<pf::NavMeshSource>()->SetEnabled(walkable); }

    // Steps frames for `seconds` of game time at 60 frames per second.
    void Run(float seconds) {
        const int frames = int(seconds * 60.f + 0.5f);
        for (int i = 0; i < frames; ++i) engine.Step(1.f / 60.f);
    }

    // Active enemies of every pool, in pool order then creation order.
    std::vector<Enemy*> AliveEnemies() const {
        std::vector<Enemy*> out;
        for (const auto& [key, pool] : spawner->EnemyObjectPools)
            for (const auto& go : pool->allObjectPools)
                if (go && go->activeSelf()) out.push_back(go->GetComponent<Enemy>());
        return out;
    }
};

}  // namespace enemy_board
