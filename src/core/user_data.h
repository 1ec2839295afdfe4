#pragma once
// The persisted record: settings, progress, money and equipped skins, kept as one JSON text under "_data"
// in the preference store. Members are stored by field name in field order; never rename or reorder.
#include <string>
#include <string_view>
#include <vector>

// Store key of the record. A stored text that could not be read is kept so a save cannot destroy it, each
// under a key of its own: "_data.unreadable.1", ".2", ... in the order they were found (a copy under the
// bare "_data.unreadable", from earlier versions, counts as the oldest). At most USER_DATA_UNREADABLE_KEPT
// copies stay; the oldest goes first.
inline constexpr std::string_view USER_DATA_KEY = "_data";
inline constexpr std::string_view USER_DATA_UNREADABLE_KEY = "_data.unreadable";
inline constexpr size_t USER_DATA_UNREADABLE_KEPT = 8;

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

    // Skins of each kind (boy, girl, weapon): the equipped indices and the bought flags run 0 to 2, and
    // skin 0 of each kind is owned from the start, so the shop sells 2 of each.
    static constexpr int kSkinsPerKind = 3;
    static constexpr int kMaxTotalSkin = 2 * (kSkinsPerKind - 1);  // boy and girl skins together
    static constexpr int kMaxTotalWeapon = kSkinsPerKind - 1;

    // Writes ToJson() under "_data" and flushes the store. When another copy of the game saved a record
    // since, the store merges the two (MergeStored) and this record becomes the merged one.
    void Save();
    // The stored record, or the defaults when "_data" is absent or empty. A stored text that is not a valid
    // record is copied aside (see USER_DATA_UNREADABLE_KEY; unflushed, the next save carries it) with a
    // warning, and the record keeps every member that is valid on its own. Fields out of their range are
    // then mended (Mend), each with a warning naming its old value. Writes nothing else.
    static UserData Load();

    // Brings every field into its range: money 0 to 2147483647, level at least 1, the equipped skin and
    // weapon indices 0 to kSkinsPerKind - 1 (else 0, always owned), the purchase counters 0 to what the shop
    // can sell. Fields in range and the upgrade levels (which nothing reads) are left as they are. Answers
    // one line per mended field: its name, old value and new value.
    std::vector<std::string> Mend();

    // Compact JSON with exactly the 14 members, in field order.
    std::string ToJson() const;
    // Parses a stored text. Missing members keep their defaults and unknown members are ignored; invalid
    // members (a bool that is not true/false, an int that is not an integer literal within int range) keep
    // their defaults and are described in *problems, which stays empty for a valid record. Text that is not
    // a JSON object, is over 64 KiB or nests deeper than 32 levels gives all defaults.
    static UserData FromJson(std::string_view text, std::string* problems = nullptr);

    // The record two copies of the game make together: `base` is what this copy last read or wrote, `theirs`
    // what the other copy saved since, `mine` this copy's record now. Each field this copy left alone is
    // theirs; a setting or equipped skin it changed is its own; money and purchase counts add both copies'
    // changes (never below 0 nor past their ranges); the level and the upgrades take the higher. Mended.
    static UserData Merge(const UserData& base, const UserData& theirs, const UserData& mine);
    // Merge over stored texts, as the preference store asks for "_data" (PrefStore::MergeText). When either
    // text is not a whole record, `mine`.
    static std::string MergeStored(const std::string* base, std::string_view theirs, std::string_view mine);

    bool operator==(const UserData&) const = default;
};
