/*
 * Keeps bool flags as one preference int per element; saving and loading share one key builder, so
 * their keys match.
 */
#include "core/bought_flags.h"

#include <string>

#include "platform/prefs.h"

namespace {
std::string FlagKey(std::string_view prefix, size_t index) {
    std::string key(prefix);
    key += std::to_string(index);
    return key;
}
}  // namespace

void SaveBoughtFlags(std::string_view prefix, std::span<const bool> flags) {
    for (size_t i = 0; i < flags.size(); ++i) pf::Prefs::SetInt(FlagKey(prefix, i), flags[i] ? 1 : 0);
}

void LoadBoughtFlags(std::string_view prefix, std::span<bool> flags) {
    for (size_t i = 0; i < flags.size(); ++i) {
        const std::string key = FlagKey(prefix, i);
        // Without a key the caller's preset survives, such as the {true, false, false} set in
        // GameManager::Preload.
        if (pf::Prefs::HasKey(key)) flags[i] = pf::Prefs::GetInt(key, 0) == 1;
    }
}
