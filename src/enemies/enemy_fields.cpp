// Authored fields of the enemy types, declared once for loading, checking and the state output.
#include "enemies/enemy.h"
#include "enemies/enemy_config.h"
#include "enemies/enemy_movement.h"
#include "enemies/enemy_spawner.h"
#include "enemies/stage_config.h"
#include "platform/field_codecs.h"
#include "platform/template.h"

// Each string is the key its member goes by in authored data and state output, so renaming a key
// also affects existing assets.
void EnemyConfig::Reflect(pf::TypeInfoBuilder<EnemyConfig>& b) {
    b.Field("enemyType", &EnemyConfig::enemyType);
    b.Field("Health", &EnemyConfig::Health).Range(0, 1000000);
    // At least one frame's worth between movement updates; a minute is already far too slow.
    b.Field("AIUpdateInterval", &EnemyConfig::AIUpdateInterval).Range(0.01, 60);
    b.Field("Speed", &EnemyConfig::Speed).Range(0, 100);
    b.Field("Acceleration", &EnemyConfig::Acceleration).Range(0, 1000);
    b.Field("AngularSpeed", &EnemyConfig::AngularSpeed).Range(0, 100000);
    // No range here: the value is a bit mask, and the default -1 has every bit set.
    b.Field("AreaMask", &EnemyConfig::AreaMask);
    b.Field("AvoidancePriority", &EnemyConfig::AvoidancePriority).Range(0, 99);
    b.Field("BaseOffset", &EnemyConfig::BaseOffset).Range(-10, 10);
    b.Field("ObstacleAvoidanceType", &EnemyConfig::ObstacleAvoidanceType);
    b.Field("Radius", &EnemyConfig::Radius).Range(0.05, 5);
    b.Field("StoppingDistance", &EnemyConfig::StoppingDistance).Range(0, 100);
}

void StageConfig::Reflect(pf::TypeInfoBuilder<StageConfig>& b) {
    b.Field("stage", &StageConfig::stage);
    b.Field("spawnMethod", &StageConfig::spawnMethod);
    b.Field("TotalEnemyToSpawn", &StageConfig::TotalEnemyToSpawn).Range(0, 10000);
    // The spawner tests alive <= this value, so a setting of 5 still lets a sixth enemy out, and 0
    // lets out one at a time.
    b.Field("NumberOfEnemiesToSpawn", &StageConfig::NumberOfEnemiesToSpawn).Range(0, 10000);
    // Never 0: it paces the spawns and divides the pick-up interval.
    b.Field("SpawnDelay", &StageConfig::SpawnDelay).Range(0.05, 600);
    // The pool is chosen by the enemyType saved in each template, not by the entry's position in
    // this list.
    b.Field("enemy", &StageConfig::enemy);
    // Paired with the enemy list by position and tested in order against one random draw r: 30
    // passes when r is above 0.7. The first to pass wins, so order matters and the sum need not be
    // 100.
    b.Field("EnemyChances", &StageConfig::EnemyChances).Range(0, 100);
}

// Spawning fails when Movement or Agent is empty, while col and sphereCol may be left out.
void Enemy::Reflect(pf::TypeInfoBuilder<Enemy>& b) {
    b.Field("Movement", &Enemy::Movement);
    b.Field("Agent", &Enemy::Agent);
    b.Field("col", &Enemy::col);
    b.Field("sphereCol", &Enemy::sphereCol);
    b.Field("Health", &Enemy::Health).Range(0, 1000000);
    b.Field("isDeath", &Enemy::isDeath);
    b.Field("isAttack", &Enemy::isAttack);
    b.Field("enemyConfig", &Enemy::enemyConfig);
    b.Field("mat", &Enemy::mat);
    b.Field("renderer", &Enemy::renderer);
}

void EnemyMovement::Reflect(pf::TypeInfoBuilder<EnemyMovement>& b) {
    b.Field("enemyType", &EnemyMovement::enemyType);
    // The movement routines read this once as they start, so a later change does not affect one
    // already running.
    b.Field("UpdateRate", &EnemyMovement::UpdateRate).Range(0.01, 60);
    b.Field("freezeEffect", &EnemyMovement::freezeEffect);
    b.Field("canUpdate", &EnemyMovement::canUpdate);
}

void PowerUp::Reflect(pf::TypeInfoBuilder<PowerUp>& b) {
    // Pick-up pools are keyed by position in the resource holder's powerUpPrefab list, so this
    // value has to equal the template's position there.
    b.Field("POWERUPTYPE", &PowerUp::POWERUPTYPE);
}

// No ranges, because code sets these values: InitStage copies most of them from the stage, and the
// spawn and kill steps move the counters.
void EnemySpawner::Reflect(pf::TypeInfoBuilder<EnemySpawner>& b) {
    b.Field("EnemyPrefabs", &EnemySpawner::EnemyPrefabs);
    b.Field("totalCurrentSpawn", &EnemySpawner::totalCurrentSpawn);
    b.Field("totalEnemyToSpawn", &EnemySpawner::totalEnemyToSpawn);
    b.Field("numberOfEnemiesToSpawn", &EnemySpawner::numberOfEnemiesToSpawn);
    b.Field("spawnDelay", &EnemySpawner::spawnDelay);
    b.Field("enemiesWeight", &EnemySpawner::enemiesWeight);
    b.Field("enemySpawnMethod", &EnemySpawner::enemySpawnMethod);
    b.Field("spawnedEnemies", &EnemySpawner::spawnedEnemies);
    b.Field("wait", &EnemySpawner::wait);
    b.Field("waitBuff", &EnemySpawner::waitBuff);
}
