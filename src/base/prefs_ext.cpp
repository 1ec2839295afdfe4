/*
 * Keeps bools and doubles in a preference store by turning them into ints and text. A double
 * passes through DoubleToString on its way in and StringToDouble on its way out, so the two must
 * stay inverses or stored values change on reading.
 */
#include "base/prefs_ext.h"

#include <charconv>

#include "platform/compat.h"
#include "platform/prefs.h"

void PrefsExt::SetBool(std::string_view name, bool value) {
    pf::Prefs::SetInt(name, value ? 1 : 0);
}

bool PrefsExt::GetBool(std::string_view name) {
    return pf::Prefs::GetInt(name, 0) == 1;
}

bool PrefsExt::GetBool(std::string_view name, bool defaultValue) {
    // A key that is present beats the default: a stored 2 reads false even with defaultValue true.
    return pf::Prefs::HasKey(name) ? pf::Prefs::GetInt(name, 0) == 1 : defaultValue;
}

void PrefsExt::SetDouble(std::string_view key, double value) {
    pf::Prefs::SetString(key, DoubleToString(value));
}

double PrefsExt::GetDouble(std::string_view key, double defaultValue) {
    // The default makes the same trip through text as a stored value, which the round-trip format
    // keeps exact.
    return StringToDouble(pf::Prefs::GetString(key, DoubleToString(defaultValue)));
}

std::string PrefsExt::DoubleToString(double value) {
    // Without a format argument to_chars picks the shortest text that round-trips, locale-free.
    char buffer[32];
    const auto [end, ec] = pf::ToChars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

double PrefsExt::StringToDouble(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        // Standard from_chars syntax has no leading plus, so it is dropped here; "+2.5" is parsed
        // as "2.5".
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return 0.0;  // "+-1"
    }
    if (text.empty()) return 0.0;
    double value = 0.0;
    const auto [end, ec] = pf::FromChars(text.data(), text.data() + text.size(), value);
    // Trailing characters mean the text was not a number ("1.5x"), not a number with junk after it.
    if (ec != std::errc() || end != text.data() + text.size()) return 0.0;
    return value;
}
