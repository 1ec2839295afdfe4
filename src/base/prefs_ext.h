#pragma once
// Bools and doubles over the preference store, which only holds ints and strings.
//
// Doubles are kept as text: the shortest decimal that reads back as the same double. The text is always in
// the C ("invariant") culture, '.' as the decimal point and no grouping, whatever the device's locale: that
// is this game's current culture, so a store moves between devices unchanged.
#include <string>
#include <string_view>

class PrefsExt {
public:
    // Stores the int 1 for true, 0 for false.
    static void SetBool(std::string_view name, bool value);
    // True exactly when the stored int is 1 (an absent key, or a string, reads false).
    static bool GetBool(std::string_view name);
    // defaultValue when the key is absent, else stored int == 1.
    static bool GetBool(std::string_view name, bool defaultValue);

    static void SetDouble(std::string_view key, double value);
    // The stored text parsed; defaultValue when the key is absent or holds an int; 0 for empty text.
    static double GetDouble(std::string_view key, double defaultValue);
    static double GetDouble(std::string_view key) { return GetDouble(key, 0.0); }

    // Shortest round-trip text: "0.1", "1e+300", "-0", "inf", "nan".
    static std::string DoubleToString(double value);
    // Reads what DoubleToString writes (and a leading '+', surrounding blanks, "infinity"). Empty,
    // unparsable or out-of-range text answers 0.
    static double StringToDouble(std::string_view text);
};
