// The saved record's loader: any stored text gives a record that writes back, loads equal, and saved through
// the store reloads equal and cleanly, with every field the game reads within its range.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "core/user_data.h"
#include "platform/log.h"
#include "platform/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<std::string> lines;
    static const bool ready = [] {
        pf::Log::SetEnabled(false);
        pf::Log::SetCapture(&lines);
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The parser alone: what it read writes as a valid record that reads back equal.
    std::string problems;
    const UserData parsed = UserData::FromJson(text, &problems);
    const std::string written = parsed.ToJson();
    std::string again;
    const UserData reparsed = UserData::FromJson(written, &again);
    FUZZ_CHECK(again.empty(), "the written record " + written + " reads with problems: " + again);
    FUZZ_CHECK(reparsed == parsed, "the written record " + written + " reads as another record");
    FUZZ_CHECK(reparsed.ToJson() == written, written);

    // Through the store, as the game does it: load, save, load.
    pf::Prefs::DeleteAll();
    pf::Prefs::SetString(USER_DATA_KEY, text);
    UserData loaded = UserData::Load();
    // Whatever was stored, the record the game plays with is within its ranges.
    const auto within = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    FUZZ_CHECK(loaded.money >= 0 && loaded.level >= 1, "money or level out of range: " + loaded.ToJson());
    FUZZ_CHECK(within(loaded.boySkinUsed, 0, UserData::kSkinsPerKind - 1) &&
                   within(loaded.girlSkinUsed, 0, UserData::kSkinsPerKind - 1) &&
                   within(loaded.weaponUsed, 0, UserData::kSkinsPerKind - 1),
               "an equipped index out of range: " + loaded.ToJson());
    FUZZ_CHECK(within(loaded.totalSkin, 0, UserData::kMaxTotalSkin) &&
                   within(loaded.totalWeapon, 0, UserData::kMaxTotalWeapon),
               "a purchase count out of range: " + loaded.ToJson());
    loaded.Save();
    lines.clear();
    const UserData reloaded = UserData::Load();
    FUZZ_CHECK(reloaded == loaded,
               "a saved record reloads as another: " + pf::Prefs::GetString(USER_DATA_KEY));
    FUZZ_CHECK(lines.empty(), "a saved record reloads with a warning: " + (lines.empty() ? "" : lines[0]));
    FUZZ_CHECK(pf::Prefs::GetString(USER_DATA_KEY) == loaded.ToJson(), "the store holds what was saved");
    return 0;
}
