#pragma once
// The game's shared enumerations. Values are stored and authored as these numbers: never reorder.
#include <string_view>

namespace Enums {

enum PLAYER { PLAYER_1 = 0, PLAYER_2 = 1 };
enum class EnemyType { NORMAL = 0, CHASE = 1, RANDOM = 2 };
enum class POWERUPTYPE { LASERBEAM = 0, INVUL = 1, FREEZE = 2 };
enum class Stage { EASY = 0, NORMAL = 1, HARD = 2 };
enum class SpawnMethod { RoundRobin = 0, Random = 1, Weight = 2 };

}  // namespace Enums

enum class UISTATE { MENU = 0, LEAVE = 1, INGAME = 2, SETTINGS = 3, WIN = 4, LOSE = 5, SHOP = 6, CHOOSECHARACTER = 7 };

std::string_view ToString(UISTATE state);
std::string_view ToString(Enums::PLAYER player);
std::string_view ToString(Enums::EnemyType type);
std::string_view ToString(Enums::POWERUPTYPE type);
