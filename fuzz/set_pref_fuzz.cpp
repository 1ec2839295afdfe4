// `--set-pref KEY=VALUE`: a setting taken is a key without '=' and a string or an int that, written back as
// an option, parses as the same setting; a setting refused says why.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "check.h"
#include "session/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    sim::PrefSetting p;
    std::string error;
    if (!sim::ParsePrefSetting(text, p, error)) {
        FUZZ_CHECK(error.rfind("--set-pref ", 0) == 0, "a refusal names the option: " + error);
        return 0;
    }
    FUZZ_CHECK(!p.key.empty() && p.key.find('=') == std::string::npos, "key '" + p.key + "'");
    FUZZ_CHECK(p.isString || p.stringValue.empty(), "an int setting carries no text");
    const std::string value = p.isString ? nlohmann::json(p.stringValue).dump() : std::to_string(p.intValue);
    const std::string printed = p.key + "=" + value;
    sim::PrefSetting q;
    FUZZ_CHECK(sim::ParsePrefSetting(printed, q, error), printed + ": " + error);
    FUZZ_CHECK(q.key == p.key && q.isString == p.isString && q.intValue == p.intValue &&
                   q.stringValue == p.stringValue,
               printed + " parses as another setting");
    if (!p.isString) {
        // An int setting is exactly the integer written: nothing wrapped or rounded on the way.
        const nlohmann::json j = nlohmann::json::parse(text.substr(text.find('=') + 1), nullptr, false);
        FUZZ_CHECK(j.is_number_integer() && j == nlohmann::json(p.intValue), text);
    }
    return 0;
}
