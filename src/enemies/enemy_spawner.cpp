#include "enemies/enemy_spawner.h"

#include <algorithm>
#include <cmath>

#include "base/mdl.h"
#include "content/audio_manager.h"
#include "content/resource_manager.h"
#include "core/game_manager.h"
#include "enemies/board_location.h"
#include "enemies/enemy.h"
#include "enemies/enemy_movement.h"
#include "enemies/stage_config.h"
#include "platform/navigation.h"
#include "platform/random.h"
#include "platform/template.h"
#include "screens/ui_gameplay.h"
#include "screens/ui_manager.h"

namespace {
constexpr int kEnemyPoolSize = 15;
constexpr int kBuffPoolSize = 5;
// How far from a chosen board point the mesh may be for a spawn to go ahead. [units]
constexpr float kSampleDistance = 3.f;

// The HUD, when a screen manager with its gameplay screen exists; a board without screens (tools, tests)
// has none, and looking one up through Instance would make an empty manager.
// The resource holder when the scene has one. Asking Instance before the scene's own holder is found would
// make an empty second one that later lookups could answer instead.
ResourceManager* Holder() {
    return ResourceManager::Existing();
}

UIGameplay* Hud() {
    UIManager* ui = UIManager::Existing();
    return ui ? ui->uiGameplay.Get() : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// PowerUp

pf::Vec3 PowerUp::GetRandomGameBoardLocation() {
    pf::Vec3 p;
    // No characters to avoid: a pick-up may land right beside one.
    if (BoardLocation::Pick({}, p)) return p;
    return transform().position();
}

// ---------------------------------------------------------------------------------------------------------
// EnemySpawner

void EnemySpawner::Awake() {
    BuildPools();
}

void EnemySpawner::BuildPools() {
    ResourceManager* rm = Holder();
    if (!rm) return;
    for (size_t k = 0; k < rm->enemiesPrefab.size(); ++k) {
        if (EnemyObjectPools.count(int(k))) continue;
        if (!rm->enemiesPrefab[k]) {
            MDL::LogError("ResourceManager.enemiesPrefab[" + std::to_string(k) +
                          "] is empty: no enemy pool " + std::to_string(k));
            continue;
        }
        EnemyObjectPools[int(k)] = ObjectPool::CreateInstance(rm->enemiesPrefab[k], kEnemyPoolSize);
    }
    for (size_t k = 0; k < rm->powerUpPrefab.size(); ++k) {
        if (BuffObjectPools.count(int(k))) continue;
        if (!rm->powerUpPrefab[k]) {
            MDL::LogError("ResourceManager.powerUpPrefab[" + std::to_string(k) +
                          "] is empty: no pick-up pool " + std::to_string(k));
            continue;
        }
        BuffObjectPools[int(k)] = ObjectPool::CreateInstance(rm->powerUpPrefab[k], kBuffPoolSize);
    }
}

int EnemySpawner::SavedEnemyType(const std::shared_ptr<const pf::Template>& entry) {
    if (entry)
        if (const EnemyMovement* m = entry->GetComponent<EnemyMovement>()) return int(m->enemyType);
    MDL::LogError("EnemySpawner: a stage entry " +
                  (entry ? "'" + entry->path() + "' has no EnemyMovement" : std::string("is empty")) +
                  "; it spawns from pool 0");
    return 0;
}

int EnemySpawner::BuffType(int entry) {
    ResourceManager* rm = Holder();
    if (rm && entry >= 0 && size_t(entry) < rm->powerUpPrefab.size())
        if (const auto& t = rm->powerUpPrefab[size_t(entry)])
            if (const PowerUp* p = t->GetComponent<PowerUp>()) return int(p->POWERUPTYPE);
    // No template to read (already reported when the pools were made): the entry's own position.
    return entry;
}

void EnemySpawner::InitStage(std::shared_ptr<const StageConfig> sso) {
    // Content that arrived after creation (a scene whose resource holder was filled later) still gets pools.
    BuildPools();
    if (!sso) {
        MDL::LogError("EnemySpawner.InitStage: no stage configuration; using the default stage");
        sso = std::make_shared<const StageConfig>();
    }
    totalEnemyToSpawn = sso->TotalEnemyToSpawn;
    numberOfEnemiesToSpawn = sso->NumberOfEnemiesToSpawn;
    enemySpawnMethod = sso->spawnMethod;
    enemiesWeight = sso->EnemyChances;
    spawnDelay = sso->SpawnDelay;
    EnemyPrefabs.assign(sso->enemy.begin(), sso->enemy.end());
    EnemyTypes.clear();
    for (const auto& entry : EnemyPrefabs) EnemyTypes.push_back(SavedEnemyType(entry));

    wait = spawnDelay;
    GameManager* gm = GameManager::Instance();
    waitBuff = PickUpInterval(gm ? gm->Level() : 0, spawnDelay);
}

float EnemySpawner::PickUpInterval(int level, float delay) {
    float interval = float(level) / delay;
    if (interval > 15)
        interval = 10;
    else if (!(interval >= 5))  // also catches 0 / 0
        interval = 5;
    return interval;
}

// A level's routine ends only when it wakes to find no level played; one still waiting out its delay when
// the next level starts would carry on beside the new one (pick-ups twice as often after a quick restart),
// so each start stops the one before.
void EnemySpawner::StartSpawnEnemies() {
    StopCoroutine(enemyRoutine_);
    enemyRoutine_ = StartCoroutine(SpawnEnemies());
}
void EnemySpawner::StartSpawnBuff() {
    StopCoroutine(buffRoutine_);
    buffRoutine_ = StartCoroutine(SpawnBuffs());
}

pf::Routine EnemySpawner::SpawnEnemies() {
    while (true) {
        GameManager* gm = GameManager::Instance();
        if (!gm || !gm->IsGameplay()) co_return;
        const int alive = spawnedEnemies;
        if (alive <= numberOfEnemiesToSpawn && totalCurrentSpawn < totalEnemyToSpawn) {
            bool placed = false;
            switch (enemySpawnMethod) {
                case Enums::SpawnMethod::Weight:
                    placed = SpawnWeightEnemy();
                    break;
                case Enums::SpawnMethod::Random:
                    placed = SpawnRandomEnemy();
                    break;
                case Enums::SpawnMethod::RoundRobin:
                default:
                    placed = SpawnRoundRobinEnemy(alive);
                    break;
            }
            // A spawn that could not be placed is not counted; the next step tries again.
            if (placed) {
                totalCurrentSpawn += 1;
                spawnedEnemies += 1;
            }
        }
        co_await pf::WaitForSeconds{wait};
    }
}

pf::Routine EnemySpawner::SpawnBuffs() {
    while (true) {
        GameManager* gm = GameManager::Instance();
        if (!gm || !gm->IsGameplay()) co_return;
        ResourceManager* rm = Holder();
        const int n = rm ? int(rm->powerUpPrefab.size()) : 0;
        if (n > 0) DoSpawnRandomBuff(BuffType(pf::Random::Range(0, n)));
        co_await pf::WaitForSeconds{waitBuff};
    }
}

bool EnemySpawner::SpawnRoundRobinEnemy(int alive) {
    const int n = int(EnemyTypes.size());
    if (n == 0) {
        MDL::LogError("EnemySpawner: the stage lists no enemy");
        return false;
    }
    // Follows the number alive at this moment, not a running total.
    const int i = ((alive % n) + n) % n;
    return DoSpawnEnemy(EnemyTypes[size_t(i)]);
}

bool EnemySpawner::SpawnRandomEnemy() {
    const int n = int(EnemyTypes.size());
    if (n == 0) {
        MDL::LogError("EnemySpawner: the stage lists no enemy");
        return false;
    }
    return DoSpawnEnemy(EnemyTypes[size_t(pf::Random::Range(0, n))]);
}

int EnemySpawner::WeightChoice(std::span<const int> weights, float r) {
    for (size_t i = 0; i < weights.size(); ++i)
        if (r > 1.f - float(weights[i]) / 100.f) return int(i);
    return -1;
}

bool EnemySpawner::SpawnWeightEnemy() {
    const int n = int(EnemyTypes.size());
    if (n == 0) {
        MDL::LogError("EnemySpawner: the stage lists no enemy");
        return false;
    }
    // Chances beyond the list of enemies have no entry to choose.
    const size_t usable = std::min(enemiesWeight.size(), size_t(n));
    int i = WeightChoice(std::span<const int>(enemiesWeight.data(), usable), pf::Random::Value());
    if (i < 0) i = pf::Random::Range(0, std::max(1, int(usable)));
    return DoSpawnEnemy(EnemyTypes[size_t(i)]);
}

bool EnemySpawner::DoSpawnEnemy(int SpawnIndex) {
    auto it = EnemyObjectPools.find(SpawnIndex);
    if (it == EnemyObjectPools.end() || !it->second) {
        MDL::LogError("EnemySpawner: no enemy pool for kind " + std::to_string(SpawnIndex));
        return false;
    }
    PoolableObject* instance = it->second->GetObject();
    if (!instance) return false;  // every enemy of this kind is out
    Enemy* enemy = instance->GetComponent<Enemy>();
    if (!enemy || !enemy->Movement || !enemy->Agent) {
        MDL::LogError("EnemySpawner: '" + instance->gameObject().name() +
                      "' lacks its Enemy, EnemyMovement or NavMeshAgent");
        instance->gameObject().SetActive(false);
        return false;
    }
    GameManager* gm = GameManager::Instance();
    const pf::Vec3 p = gm ? enemy->Movement->GetRandomGameBoardLocation(gm->Players())
                          : enemy->Movement->GetRandomGameBoardLocation({});
    pf::NavMeshHit hit;
    if (!pf::NavMesh::SamplePosition(p, hit, kSampleDistance, pf::NavMesh::AllAreas)) {
        // Nothing walkable near the point: the instance goes back to its pool rather than stand unplaced.
        enemy->gameObject().SetActive(false);
        return false;
    }
    // The agent is still off here; warping moves its object all the same, and enabling starts it there.
    enemy->Agent->Warp(hit.position);
    enemy->Movement->SetTargetPlayer(GetRandomPlayer());
    enemy->isDeath = false;
    if (enemy->col) enemy->col->SetEnabled(true);
    if (enemy->sphereCol) enemy->sphereCol->SetEnabled(true);
    enemy->Agent->SetEnabled(true);
    enemy->ResetDissolve();
    enemy->Movement->StartMove();
    return true;
}

pf::Ref<pf::Transform> EnemySpawner::GetRandomPlayer() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return {};
    const auto& players = gm->Players();
    return players[size_t(pf::Random::Range(0, int(players.size())))];
}

void EnemySpawner::DoSpawnRandomBuff(int SpawnIndex) {
    auto it = BuffObjectPools.find(SpawnIndex);
    if (it == BuffObjectPools.end() || !it->second) {
        MDL::LogError("EnemySpawner: no pick-up pool for kind " + std::to_string(SpawnIndex));
        return;
    }
    PoolableObject* instance = it->second->GetObject();
    if (!instance) return;  // all five of this kind lie on the board
    PowerUp* powerUp = instance->GetComponent<PowerUp>();
    if (!powerUp) return;
    const pf::Vec3 p = powerUp->GetRandomGameBoardLocation();
    pf::NavMeshHit hit;
    if (pf::NavMesh::SamplePosition(p, hit, kSampleDistance, pf::NavMesh::AllAreas))
        powerUp->transform().SetPosition(hit.position);
    // A pick-up arriving is heard, so the player looks for it.
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::RANDOM);
}

void EnemySpawner::KillEnemyCounter() {
    spawnedEnemies -= 1;
    SetTotalEnemy();
    if (CheckWinCondition()) {
        if (GameManager* gm = GameManager::Instance()) {
            gm->isWin = true;
            gm->FinishGame(true);
        }
    }
}

void EnemySpawner::SetTotalEnemy() {
    UIGameplay* hud = Hud();
    if (hud == nullptr) return;
    hud->SetTotalEnemy(spawnedEnemies + totalEnemyToSpawn - totalCurrentSpawn);
    // The bar shows the share of the stage beaten: enemies spawned so far that are no longer alive.
    const int beaten = totalCurrentSpawn - spawnedEnemies;
    hud->UpdateProgress(totalEnemyToSpawn > 0 ? std::clamp(float(beaten) / float(totalEnemyToSpawn), 0.f, 1.f)
                                              : 0.f);
}

bool EnemySpawner::CheckWinCondition() const {
    return totalCurrentSpawn == totalEnemyToSpawn && spawnedEnemies <= 0;
}

bool EnemySpawner::CheckIsActive() const {
    for (const auto& [key, pool] : EnemyObjectPools)
        if (pool && pool->CheckIsActive()) return true;
    return false;
}

void EnemySpawner::ResetEnemy() {
    spawnedEnemies = 0;
    for (const auto& [key, pool] : EnemyObjectPools)
        if (pool) pool->DisableAll();
    for (const auto& [key, pool] : BuffObjectPools)
        if (pool) pool->DisableAll();
}
