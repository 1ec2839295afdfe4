/*
 * Forwards each call unchanged to pf::Log or PrefsExt and keeps no state, so the bool encoding and
 * the handling of absent keys are decided there.
 */
#include "base/mdl.h"

#include "base/prefs_ext.h"
#include "platform/log.h"

void MDL::Log(std::string_view value) {
    pf::Log::Info(value);
}
void MDL::LogWarning(std::string_view value) {
    pf::Log::Warning(value);
}
void MDL::LogError(std::string_view value) {
    pf::Log::Error(value);
}

void MDL::SetBool(std::string_view name, bool value) {
    PrefsExt::SetBool(name, value);
}
bool MDL::GetBool(std::string_view name) {
    return PrefsExt::GetBool(name);
}
bool MDL::GetBool(std::string_view name, bool defaultValue) {
    return PrefsExt::GetBool(name, defaultValue);
}
