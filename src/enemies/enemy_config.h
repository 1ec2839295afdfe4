#pragma once
// An enemy's tuning, authored as a configuration asset and read only: copied into its navigation agent and
// movement once, when the enemy is created.
#include "base/enums.h"
#include "platform/fields_fwd.h"
#include "platform/navigation.h"

struct EnemyConfig {
    Enums::EnemyType enemyType = Enums::EnemyType::NORMAL;
    int Health = 100;
    float AIUpdateInterval = 0.5f;  // seconds between movement updates
    float Speed = 0.3f;             // units per second
    float Acceleration = 1;         // units per second squared
    float AngularSpeed = 9999;      // degrees per second
    int AreaMask = -1;              // all areas
    int AvoidancePriority = 50;
    float BaseOffset = 0;
    pf::ObstacleAvoidanceType ObstacleAvoidanceType = pf::ObstacleAvoidanceType::LowQuality;
    float Radius = 0.5f;
    float StoppingDistance = 0.5f;

    static void Reflect(pf::TypeInfoBuilder<EnemyConfig>& b);
};
