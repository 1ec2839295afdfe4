#include "core/user_data.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "base/mdl.h"
#include "platform/prefs.h"

namespace {

// A record is a few hundred bytes; anything far larger was not written by the game.
constexpr size_t kMaxTextBytes = 64 * 1024;
constexpr int kMaxDepth = 32;

// How a member changed by two copies of the game at once is merged (UserData::Merge).
enum class Merging {
    Choice,   // a setting or an equipped skin: the copy that changed it wins
    Count,    // money and purchase counts: both copies' changes add up
    Highest,  // progress that only grows: the higher one
};

// The members in stored order; each names either a bool or an int field.
struct Member {
    const char* name;
    bool UserData::*flag;
    int UserData::*number;
    Merging merging = Merging::Choice;
};
constexpr Member kMembers[] = {
    {"sound", &UserData::sound, nullptr},
    {"vibrate", &UserData::vibrate, nullptr},
    {"BGM", &UserData::BGM, nullptr},
    {"tutorial", &UserData::tutorial, nullptr},
    {"boySkinUsed", nullptr, &UserData::boySkinUsed},
    {"girlSkinUsed", nullptr, &UserData::girlSkinUsed},
    {"weaponUsed", nullptr, &UserData::weaponUsed},
    {"totalSkin", nullptr, &UserData::totalSkin, Merging::Count},
    {"totalWeapon", nullptr, &UserData::totalWeapon, Merging::Count},
    {"level", nullptr, &UserData::level, Merging::Highest},
    {"money", nullptr, &UserData::money, Merging::Count},
    {"upgradeIncome", nullptr, &UserData::upgradeIncome, Merging::Highest},
    {"upgradeHP", nullptr, &UserData::upgradeHP, Merging::Highest},
    {"upgradeReload", nullptr, &UserData::upgradeReload, Merging::Highest},
};

void AddProblem(std::string* problems, const std::string& text) {
    if (problems == nullptr) return;
    if (!problems->empty()) problems->append("; ");
    problems->append(text);
}

std::string Shown(const nlohmann::json& value) {
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

// Integer literals only: 1.5 or 1e300 would need rounding, 4294967297 wrapping.
bool ReadInt(const nlohmann::json& value, int& out) {
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        if (v > uint64_t(INT_MAX)) return false;
        out = int(v);
        return true;
    }
    if (value.is_number_integer()) {
        const int64_t v = value.get<int64_t>();
        if (v < INT_MIN || v > INT_MAX) return false;
        out = int(v);
        return true;
    }
    return false;
}

// The number of a kept copy's key: 0 for the bare prefix, N for "<prefix>.N", nothing for other keys.
std::optional<int64_t> UnreadableNumber(std::string_view key) {
    if (key == USER_DATA_UNREADABLE_KEY) return 0;
    if (key.size() <= USER_DATA_UNREADABLE_KEY.size() + 1 ||
        key.substr(0, USER_DATA_UNREADABLE_KEY.size()) != USER_DATA_UNREADABLE_KEY ||
        key[USER_DATA_UNREADABLE_KEY.size()] != '.')
        return std::nullopt;
    const std::string_view digits = key.substr(USER_DATA_UNREADABLE_KEY.size() + 1);
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size() || n < 1) return std::nullopt;
    return n;
}

// Keeps `text` under the next number after the highest kept, then lets the oldest go past the bound.
// Answers the key that holds it.
std::string KeepUnreadable(pf::PrefStore& store, const std::string& text) {
    std::vector<std::pair<int64_t, std::string>> kept;
    for (const pf::PrefEntry& e : store.Entries())
        if (const std::optional<int64_t> n = UnreadableNumber(e.key)) kept.emplace_back(*n, e.key);
    std::sort(kept.begin(), kept.end());
    // Found again before a save replaced it (the save failed): it is kept already.
    if (!kept.empty() && store.KindOf(kept.back().second) == pf::PrefKind::String &&
        store.GetString(kept.back().second) == text)
        return kept.back().second;
    const int64_t next = kept.empty() ? 1 : kept.back().first + 1;
    std::string key = std::string(USER_DATA_UNREADABLE_KEY) + "." + std::to_string(next);
    store.SetString(key, text);
    kept.emplace_back(next, key);
    for (size_t i = 0; i + USER_DATA_UNREADABLE_KEPT < kept.size(); ++i) store.DeleteKey(kept[i].second);
    return key;
}

}  // namespace

std::vector<std::string> UserData::Mend() {
    std::vector<std::string> mended;
    auto into = [&](const char* name, int& field, int lo, int hi, int fallback) {
        if (field >= lo && field <= hi) return;
        mended.push_back(std::string(name) + " was " + std::to_string(field) + ", out of " +
                         std::to_string(lo) + " to " + std::to_string(hi) + "; now " +
                         std::to_string(fallback));
        field = fallback;
    };
    // Out of range on one side: the nearest end, so a tampered fortune stays a fortune and a negative one is
    // none.
    into("money", money, 0, INT_MAX, 0);
    into("level", level, 1, INT_MAX, 1);
    // An index past its table names no skin: the first one, owned from the start.
    into("boySkinUsed", boySkinUsed, 0, kSkinsPerKind - 1, 0);
    into("girlSkinUsed", girlSkinUsed, 0, kSkinsPerKind - 1, 0);
    into("weaponUsed", weaponUsed, 0, kSkinsPerKind - 1, 0);
    into("totalSkin", totalSkin, 0, kMaxTotalSkin, totalSkin < 0 ? 0 : kMaxTotalSkin);
    into("totalWeapon", totalWeapon, 0, kMaxTotalWeapon, totalWeapon < 0 ? 0 : kMaxTotalWeapon);
    return mended;
}

std::string UserData::ToJson() const {
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    for (const Member& m : kMembers) {
        if (m.flag != nullptr) {
            record[m.name] = this->*m.flag;
        } else {
            record[m.name] = this->*m.number;
        }
    }
    return record.dump();
}

UserData UserData::FromJson(std::string_view text, std::string* problems) {
    UserData data;
    if (problems != nullptr) problems->clear();
    if (text.size() > kMaxTextBytes) {
        AddProblem(problems, "the text is " + std::to_string(text.size()) + " bytes, over the " +
                                 std::to_string(kMaxTextBytes) + "-byte limit");
        return data;
    }
    bool tooDeep = false;
    const nlohmann::json::parser_callback_t depthGuard = [&](int depth, nlohmann::json::parse_event_t,
                                                             nlohmann::json&) {
        if (depth > kMaxDepth) tooDeep = true;
        return !tooDeep;
    };
    const nlohmann::json record = nlohmann::json::parse(text.begin(), text.end(), depthGuard, false);
    if (tooDeep) {
        AddProblem(problems, "the text nests deeper than " + std::to_string(kMaxDepth) + " levels");
        return data;
    }
    if (record.is_discarded()) {
        AddProblem(problems, "the text is not JSON");
        return data;
    }
    if (!record.is_object()) {
        AddProblem(problems, "the text is JSON " + std::string(record.type_name()) + ", not an object");
        return data;
    }
    for (const Member& m : kMembers) {
        const auto it = record.find(m.name);
        if (it == record.end()) continue;
        if (m.flag != nullptr) {
            if (it->is_boolean()) {
                data.*m.flag = it->get<bool>();
            } else {
                AddProblem(problems,
                           std::string("member \"") + m.name + "\" is " + Shown(*it) + ", not true or false");
            }
        } else if (!ReadInt(*it, data.*m.number)) {
            AddProblem(problems, std::string("member \"") + m.name + "\" is " + Shown(*it) +
                                     ", not an integer from -2147483648 to 2147483647");
        }
    }
    return data;
}

UserData UserData::Merge(const UserData& base, const UserData& theirs, const UserData& mine) {
    UserData out = theirs;
    for (const Member& m : kMembers) {
        if (m.flag != nullptr) {
            if (mine.*m.flag != base.*m.flag) out.*m.flag = mine.*m.flag;
            continue;
        }
        const int b = base.*m.number, t = theirs.*m.number, my = mine.*m.number;
        if (my == b) continue;
        switch (m.merging) {
            case Merging::Choice:
                out.*m.number = my;
                break;
            case Merging::Count: {
                // What this copy earned or spent, on top of what the other one has now; never below nothing.
                const int64_t sum = int64_t(t) + (int64_t(my) - int64_t(b));
                out.*m.number = int(std::clamp<int64_t>(sum, 0, INT_MAX));
                break;
            }
            case Merging::Highest:
                out.*m.number = std::max(t, my);
                break;
        }
    }
    out.Mend();
    return out;
}

std::string UserData::MergeStored(const std::string* base, std::string_view theirs, std::string_view mine) {
    std::string theirProblems, myProblems;
    const UserData t = FromJson(theirs, &theirProblems);
    const UserData m = FromJson(mine, &myProblems);
    // A text that is not a whole record is not merged into: this copy's own record is written, as before.
    if (!theirProblems.empty() || !myProblems.empty()) return std::string(mine);
    // No record when this copy loaded: it began from the defaults.
    const UserData b = base != nullptr ? FromJson(*base) : UserData();
    return Merge(b, t, m).ToJson();
}

void UserData::Save() {
    pf::PrefStore& store = pf::Prefs::Current();
    store.MergeText(USER_DATA_KEY, MergeStored);
    std::string text = ToJson();
    store.SetString(USER_DATA_KEY, text);
    store.Save();
    // Another copy of the game saved meanwhile: the live record is the merged one from now on.
    if (store.KindOf(USER_DATA_KEY) == pf::PrefKind::String) {
        std::string stored = store.GetString(USER_DATA_KEY);
        if (stored != text) *this = FromJson(stored);
    }
}

UserData UserData::Load() {
    pf::PrefStore& store = pf::Prefs::Current();
    store.MergeText(USER_DATA_KEY, MergeStored);
    const std::optional<pf::PrefKind> kind = store.KindOf(USER_DATA_KEY);
    if (!kind) return UserData();
    // An int under the record's key is no record, but it is still the player's data: keep it aside too.
    const std::string text = *kind == pf::PrefKind::String ? store.GetString(USER_DATA_KEY)
                                                           : std::to_string(store.GetInt(USER_DATA_KEY));
    if (*kind == pf::PrefKind::String && text.empty()) return UserData();

    std::string problems;
    UserData data = FromJson(text, &problems);
    if (*kind == pf::PrefKind::Int) problems = "the stored value is an int, not a text";
    if (!problems.empty()) {
        const std::string key = KeepUnreadable(store, text);
        MDL::LogWarning("UserData: the stored \"_data\" is not a valid record (" + problems +
                        "); kept it under \"" + key + "\" and used defaults for what could not be read");
    }
    for (const std::string& line : data.Mend()) MDL::LogWarning("UserData: the stored " + line);
    return data;
}
