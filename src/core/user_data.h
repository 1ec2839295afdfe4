#pragma once
// The persisted record: settings, progress, money and equipped skins, kept as one JSON text under "_data"
// in the preference store. Members are stored by field name in field order; never rename or reorder.
#include <string>
#include <string_view>

// Store key of the record, and of a stored text that could not be read, kept so a save cannot destroy it.
inline constexpr std::string_view USER_DATA_KEY = "_data";
inline constexpr std::string_view USER_DATA_UNREADABLE_KEY = "_data.unreadable";

class UserData {
public:
    bool sound = true;
    bool vibrate = true;
    bool BGM = true;
    bool tutorial = false;
    int boySkinUsed = 0;
    int girlSkinUsed = 0;
    int weaponUsed = 0;
    int totalSkin = 0;
    int totalWeapon = 0;
    int level = 1;
    int money = 100;
    int upgradeIncome = 1;
    int upgradeHP = 1;
    int upgradeReload = 1;

    // Writes ToJson() under "_data" and flushes the store.
    void Save() const;
    // The stored record, or the defaults when "_data" is absent or empty. A stored text that is not a valid
    // record is copied to "_data.unreadable" (unflushed; the next save carries it) with a warning, and the
    // record keeps every member that is valid on its own. Writes nothing else.
    static UserData Load();

    // Compact JSON with exactly the 14 members, in field order.
    std::string ToJson() const;
    // Parses a stored text. Missing members keep their defaults and unknown members are ignored; invalid
    // members (a bool that is not true/false, an int that is not an integer literal within int range) keep
    // their defaults and are described in *problems, which stays empty for a valid record. Text that is not
    // a JSON object, is over 64 KiB or nests deeper than 32 levels gives all defaults.
    static UserData FromJson(std::string_view text, std::string* problems = nullptr);

    bool operator==(const UserData&) const = default;
};
