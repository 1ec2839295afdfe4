#include "core/bought_flags.h"

#include <string>

#include "platform/prefs.h"

namespace {
std::string FlagKey(std::string_view prefix, size_t index) {
    std::string key(prefix);
    key += std::to_string(index);
    return key;
}

// A skin bought by either of two copies of the game sharing a store stays bought.
int KeepBought(const int*, int theirs, int mine) {
    return theirs == 1 || mine == 1 ? 1 : mine;
}
}  // namespace

void SaveBoughtFlags(std::string_view prefix, std::span<const bool> flags) {
    pf::Prefs::Current().MergeInts(prefix, KeepBought);
    for (size_t i = 0; i < flags.size(); ++i) {
        const std::string key = FlagKey(prefix, i);
        // Never sold back: a 1 another copy of the game stored (and this one has not loaded) stays.
        const bool bought = flags[i] || pf::Prefs::GetInt(key, 0) == 1;
        pf::Prefs::SetInt(key, bought ? 1 : 0);
    }
}

void LoadBoughtFlags(std::string_view prefix, std::span<bool> flags) {
    pf::Prefs::Current().MergeInts(prefix, KeepBought);
    for (size_t i = 0; i < flags.size(); ++i) {
        const std::string key = FlagKey(prefix, i);
        if (pf::Prefs::HasKey(key)) flags[i] = pf::Prefs::GetInt(key, 0) == 1;
    }
}
