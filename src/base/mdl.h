#pragma once
// The game's logging facade and a bool helper over the preference store. Logging goes through pf::Log, which
// is off in the shipped configuration, so these calls write nothing unless BEAMDUO_LOG=1 or a test turns
// logging on.
#include <string_view>

class MDL {
public:
    static void Log(std::string_view value);
    static void LogWarning(std::string_view value);
    static void LogError(std::string_view value);

    // Same encoding as PrefsExt: the int 1 for true, 0 for false, in the current preference store.
    static void SetBool(std::string_view name, bool value);
    // True exactly when the stored int is 1; absent keys read false.
    static bool GetBool(std::string_view name);
    // defaultValue when the key is absent, else stored int == 1.
    static bool GetBool(std::string_view name, bool defaultValue);
};
