#pragma once
// The per-skin "bought" flags in the preference store: one int per skin index under "<prefix><index>",
// 1 = bought, 0 = not bought.
#include <span>
#include <string_view>

// Key prefixes of the three families. The girl's puts "Skin" before "Girl", the boy's "Boy" before "Skin";
// stored data depends on both word orders.
inline constexpr std::string_view BOY_SKIN_BOUGHT_PREFIX = "SaveBoySkinBought";
inline constexpr std::string_view GIRL_SKIN_BOUGHT_PREFIX = "SaveSkinGirlBought";
inline constexpr std::string_view WEAPON_BOUGHT_PREFIX = "SaveWeaponBought";

// Stores every element under prefix + index as 1 or 0. Does not flush: the caller's next record save does.
// A flag the store holds as 1 stays 1, and one another copy of the game stores as 1 before this save
// commits stays 1 too: a purchase made in either of two copies sharing a store is kept.
void SaveBoughtFlags(std::string_view prefix, std::span<const bool> flags);
// Sets each element whose key exists to (stored int == 1); elements without a key keep their value.
void LoadBoughtFlags(std::string_view prefix, std::span<bool> flags);
