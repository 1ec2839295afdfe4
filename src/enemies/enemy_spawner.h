#pragma once
// Spawns the stage's enemies and the pick-ups from pools, counts kills and declares the win.
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "base/enums.h"
#include "base/singleton.h"
#include "enemies/object_pool.h"
#include "platform/fields_fwd.h"

struct StageConfig;

// A pick-up; its tag decides the effect, POWERUPTYPE only the pool.
class PowerUp : public PoolableObject {
public:
    PowerUp() { moments = 0; }
    Enums::POWERUPTYPE POWERUPTYPE = Enums::POWERUPTYPE::LASERBEAM;
    static void Reflect(pf::TypeInfoBuilder<PowerUp>& b);
    // A random board point (the segment rule without the distance test; see BoardLocation::Pick); the own
    // position when there is no navigation mesh.
    pf::Vec3 GetRandomGameBoardLocation();
};

class EnemySpawner : public SingletonBehaviour<EnemySpawner> {
public:
    EnemySpawner() { moments = 0; }

    std::vector<std::shared_ptr<const pf::Template>> EnemyPrefabs;
    // The saved kind (EnemyType value, the pool key) of each entry of EnemyPrefabs, read once by InitStage.
    std::vector<int> EnemyTypes;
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

    // Code-set state, declared for the state output (nothing here is authored).
    static void Reflect(pf::TypeInfoBuilder<EnemySpawner>& b);

    // Takes the stage; an empty one counts as the default stage (with an error in the log).
    void InitStage(std::shared_ptr<const StageConfig> sso);
    // Seconds between pick-ups: level / delay, 10 above 15, at least 5.
    static float PickUpInterval(int level, float delay);
    // The first entry i with r > 1 - weights[i] / 100, or -1 when none passes.
    static int WeightChoice(std::span<const int> weights, float r);
    // Makes the pools of the resource holder's templates that have none yet (on creation, and again at
    // InitStage for content that arrived later).
    void BuildPools();
    pf::Routine SpawnEnemies();
    pf::Routine SpawnBuffs();
    // Start the enemy (pick-up) routine, stopping the one a previous start left running.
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

private:
    // The enemyType saved in the template's movement component (0 with an error when it has none).
    static int SavedEnemyType(const std::shared_ptr<const pf::Template>& entry);
    // The POWERUPTYPE saved in the pick-up template of resource entry `entry`.
    static int BuffType(int entry);

    pf::RoutineHandle enemyRoutine_, buffRoutine_;  // the routines the last starts made
};
