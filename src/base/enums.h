#pragma once
// The game's shared enumerations, and one table per kind of thing (pick-ups, enemies, screen states): every
// list that names a kind reads its table (content names, the content checks, the state line, the hints, the
// tests), so a new kind is one new row. Values are stored and authored as these numbers: never reorder.
#include <array>
#include <string_view>

namespace Enums {

enum PLAYER { PLAYER_1 = 0, PLAYER_2 = 1 };
enum class EnemyType { NORMAL = 0, CHASE = 1, RANDOM = 2 };
enum class POWERUPTYPE { LASERBEAM = 0, INVUL = 1, FREEZE = 2 };
enum class Stage { EASY = 0, NORMAL = 1, HARD = 2 };
enum class SpawnMethod { RoundRobin = 0, Random = 1, Weight = 2 };

}  // namespace Enums

enum class UISTATE {
    MENU = 0,
    LEAVE = 1,
    INGAME = 2,
    SETTINGS = 3,
    WIN = 4,
    LOSE = 5,
    SHOP = 6,
    CHOOSECHARACTER = 7
};

// A pick-up kind. The row's place is its POWERUPTYPE (the pool key, and its place in
// ResourceManager.powerUpPrefab); the tag decides the effect on contact (PlayerControl::OnTriggerEnter).
struct PickUpKind {
    Enums::POWERUPTYPE type;
    const char* name;    // the POWERUPTYPE as content names it
    const char* tag;     // the template's tag
    const char* prefab;  // the template, under the content root
    int label;           // index of its label in UIGameplay.textEffect (the HUD's own order, not the type's)
    // Bit of its first-time hint in the stored "hintsSeen": a stored value keeps its meaning, so a bit is
    // never reused or moved; a new kind takes the next free one (UIHints' own hints hold bits 0, 1 and 5).
    int hintBit;
    const char* hint;    // the hint's line
    float seconds;       // how long the effect lasts [Units: s of game time]
    const char* effect;  // the particle effect started where it was taken
    const char* icon;    // the label's sprite, under Sprites/UI/
    const char* timer;   // key of its countdown in the state line's "timers", or null (kept per character)
};

inline constexpr std::array<PickUpKind, 3> kPickUpKinds = {{
    {Enums::POWERUPTYPE::LASERBEAM, "LASERBEAM", "LaserBeam", "Prefabs/PowerUps/LaserBeam", 1, 3,
     "LONG BEAM: TWICE THE REACH", 5, "Upgrade_Red", "IconLongBeam", "laser"},
    {Enums::POWERUPTYPE::INVUL, "INVUL", "Invul", "Prefabs/PowerUps/Invul", 0, 2,
     "INVINCIBLE: NO GRABS FOR 2 S", 2, "Upgrade_Green", "IconInvincible", nullptr},
    {Enums::POWERUPTYPE::FREEZE, "FREEZE", "Freeze", "Prefabs/PowerUps/Freeze", 2, 4,
     "FREEZE: ENEMIES STOP FOR 3 S", 3, "Upgrade_Blue", "IconFreeze", "freeze"},
}};

// An enemy kind. The row's place is its EnemyType (the pool key, and its place in
// ResourceManager.enemiesPrefab); how it moves is EnemyMovement::StartMove's.
struct EnemyKind {
    Enums::EnemyType type;
    const char* name;    // the EnemyType as content names it
    const char* prefab;  // the template, under the content root
};

inline constexpr std::array<EnemyKind, 3> kEnemyKinds = {{
    {Enums::EnemyType::NORMAL, "NORMAL", "Prefabs/Enemies/Enemy_Normal"},
    {Enums::EnemyType::CHASE, "CHASE", "Prefabs/Enemies/Enemy_Chase"},
    {Enums::EnemyType::RANDOM, "RANDOM", "Prefabs/Enemies/Enemy_Random"},
}};

// A screen state and its name (the state line's "state", the runner's `until STATE`). Which screen each
// shows is UIManager::ScreenOf's.
struct StateKind {
    UISTATE state;
    const char* name;
};

inline constexpr std::array<StateKind, 8> kStateKinds = {{
    {UISTATE::MENU, "MENU"},
    {UISTATE::LEAVE, "LEAVE"},
    {UISTATE::INGAME, "INGAME"},
    {UISTATE::SETTINGS, "SETTINGS"},
    {UISTATE::WIN, "WIN"},
    {UISTATE::LOSE, "LOSE"},
    {UISTATE::SHOP, "SHOP"},
    {UISTATE::CHOOSECHARACTER, "CHOOSECHARACTER"},
}};

// Each table lists its kinds in value order, so a value is its row's index.
template <class Table, class Member>
constexpr bool InValueOrder(const Table& table, Member value) {
    for (size_t i = 0; i < table.size(); ++i)
        if (size_t(table[i].*value) != i) return false;
    return true;
}
static_assert(InValueOrder(kPickUpKinds, &PickUpKind::type));
static_assert(InValueOrder(kEnemyKinds, &EnemyKind::type));
static_assert(InValueOrder(kStateKinds, &StateKind::state));

// The row of a kind; the value must be one of the table's.
const PickUpKind& KindOf(Enums::POWERUPTYPE type);
const EnemyKind& KindOf(Enums::EnemyType type);
// The pick-up kind a template tag names, or null.
const PickUpKind* PickUpKindOfTag(std::string_view tag);
// The pick-up kind shown by HUD label `label`, or null.
const PickUpKind* PickUpKindOfLabel(int label);

std::string_view ToString(UISTATE state);
std::string_view ToString(Enums::PLAYER player);
std::string_view ToString(Enums::EnemyType type);
std::string_view ToString(Enums::POWERUPTYPE type);
