#pragma once
// Spawns the stage's enemies and the pick-ups from pools, counts kills and declares the win.
#include <map>
#include <memory>
#include <vector>

#include "core/enums.h"
#include "core/singleton.h"
#include "enemies/object_pool.h"

struct StageConfig;

// A pick-up; its tag decides the effect, POWERUPTYPE only the pool.
class PowerUp : public PoolableObject {
public:
    PowerUp() { moments = 0; }
    Enums::POWERUPTYPE POWERUPTYPE = Enums::POWERUPTYPE::LASERBEAM;
    pf::Vec3 GetRandomGameBoardLocation();
};

class EnemySpawner : public SingletonBehaviour<EnemySpawner> {
public:
    EnemySpawner() { moments = 0; }

    std::vector<std::shared_ptr<const pf::Template>> EnemyPrefabs;
    int totalCurrentSpawn = 0;
    int totalEnemyToSpawn = 0;
    int numberOfEnemiesToSpawn = 5;
    float spawnDelay = 1;
    std::vector<int> enemiesWeight;
    Enums::SpawnMethod enemySpawnMethod = Enums::SpawnMethod::RoundRobin;
    std::map<int, std::shared_ptr<ObjectPool>> EnemyObjectPools;
    std::map<int, std::shared_ptr<ObjectPool>> BuffObjectPools;
    int spawnedEnemies = 0;
    float wait = 0;      // seconds between spawn steps (scaled)
    float waitBuff = 0;  // seconds between pick-ups (scaled)

    void SetTotalCurrentSpawn(int v) { totalCurrentSpawn = v; }

    void InitStage(std::shared_ptr<const StageConfig> sso);
    pf::Routine SpawnEnemies();
    pf::Routine SpawnBuffs();
    void StartSpawnEnemies();
    void StartSpawnBuff();
    // The spawn choices answer whether an enemy was placed: a failed placement puts the instance back in
    // its pool and counts no spawn, so the next step of the routine tries again.
    bool SpawnRoundRobinEnemy(int spawnedEnemies);
    bool SpawnRandomEnemy();
    bool SpawnWeightEnemy();
    bool DoSpawnEnemy(int SpawnIndex);
    pf::Ref<pf::Transform> GetRandomPlayer();
    void DoSpawnRandomBuff(int SpawnIndex);
    void KillEnemyCounter();
    void SetTotalEnemy();
    bool CheckWinCondition() const;
    bool CheckIsActive() const;
    void ResetEnemy();

    void Awake() override;
};
