/*
 * Gives the shared enumerations' values as text, each overload returning a view of a string
 * literal, so nothing is allocated and the result stays valid for the whole run.
 */
#include "base/enums.h"

std::string_view ToString(UISTATE state) {
    switch (state) {
        case UISTATE::MENU: return "MENU";
        case UISTATE::LEAVE: return "LEAVE";
        case UISTATE::INGAME: return "INGAME";
        case UISTATE::SETTINGS: return "SETTINGS";
        case UISTATE::WIN: return "WIN";
        case UISTATE::LOSE: return "LOSE";
        case UISTATE::SHOP: return "SHOP";
        case UISTATE::CHOOSECHARACTER: return "CHOOSECHARACTER";
    }
    // Reached only by a number outside the enumeration, such as UISTATE(8) from a cast.
    return "?";
}

// A two-way test without a fallback: any value other than PLAYER_2, even an out-of-range one,
// reads PLAYER_1.
std::string_view ToString(Enums::PLAYER player) { return player == Enums::PLAYER_2 ? "PLAYER_2" : "PLAYER_1"; }

std::string_view ToString(Enums::EnemyType type) {
    switch (type) {
        case Enums::EnemyType::NORMAL: return "NORMAL";
        case Enums::EnemyType::CHASE: return "CHASE";
        case Enums::EnemyType::RANDOM: return "RANDOM";
    }
    return "?";
}

std::string_view ToString(Enums::POWERUPTYPE type) {
    switch (type) {
        case Enums::POWERUPTYPE::LASERBEAM: return "LASERBEAM";
        case Enums::POWERUPTYPE::INVUL: return "INVUL";
        case Enums::POWERUPTYPE::FREEZE: return "FREEZE";
    }
    return "?";
}
