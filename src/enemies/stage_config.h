#pragma once
// A stage: how many enemies, how many alive at once, how fast and which kinds. Authored as a configuration
// asset and read only.
#include <memory>
#include <vector>

#include "base/enums.h"
#include "platform/fields_fwd.h"

namespace pf {
class Template;
}

struct StageConfig {
    Enums::Stage stage = Enums::Stage::EASY;  // a label; the game does not read it
    Enums::SpawnMethod spawnMethod = Enums::SpawnMethod::RoundRobin;
    int TotalEnemyToSpawn = 10;
    int NumberOfEnemiesToSpawn = 5;  // a spawn happens while at most this many are alive
    float SpawnDelay = 3;            // seconds between spawn steps; also divides the pick-up interval
    // Enemy templates; the kind saved in each selects the pool.
    std::vector<std::shared_ptr<const pf::Template>> enemy;
    // Percent, one per entry of `enemy`, for the Weight method.
    std::vector<int> EnemyChances;

    static void Reflect(pf::TypeInfoBuilder<StageConfig>& b);
};
