// "--set-pref KEY=VALUE": a JSON string stores a string, an integer an int; anything else is refused.
#include <gtest/gtest.h>

#include "session/session.h"

namespace {

// One setting and either the key and value it must give or, when 'ok' is false, the error.
struct Case {
    const char* text;
    bool ok;
    const char* key;
    bool isString;
    int intValue;
    const char* stringValue;  // or the error when refused
};

// The key ends at the first '='. In a=b="c" the key is 'a' and the rest, b="c", is refused as
// neither a JSON string nor an integer. The number cases lie on the 32-bit edge: -2147483648 still
// fits, while 2147483648 is one too many.
const Case kCases[] = {
    {"Level=3", true, "Level", false, 3, ""},
    {"x=-2147483648", true, "x", false, -2147483648, ""},
    {"name=\"Ann\"", true, "name", true, 0, "Ann"},
    {"_data=\"{\\\"money\\\":5}\"", true, "_data", true, 0, "{\"money\":5}"},
    {"empty=\"\"", true, "empty", true, 0, ""},
    {"a=b=\"c\"", false, "", false, 0,
     "--set-pref a: the value must be a JSON string (in double quotes) or an integer, got 'b=\"c\"'"},
    {"big=2147483648", false, "", false, 0, "--set-pref big: 2147483648 does not fit a 32-bit int"},
    {"f=1.5", false, "", false, 0,
     "--set-pref f: the value must be a JSON string (in double quotes) or an integer, got '1.5'"},
    {"t=true", false, "", false, 0,
     "--set-pref t: the value must be a JSON string (in double quotes) or an integer, got 'true'"},
    {"o={}", false, "", false, 0,
     "--set-pref o: the value must be a JSON string (in double quotes) or an integer, got '{}'"},
    {"bare=Ann", false, "", false, 0,
     "--set-pref bare: the value must be a JSON string (in double quotes) or an integer, got 'Ann'"},
    {"novalue", false, "", false, 0, "--set-pref 'novalue': expected KEY=VALUE"},
    {"=5", false, "", false, 0, "--set-pref '=5': expected KEY=VALUE"},
};

TEST(SetPrefTest, StoresStringsAndIntsAndRefusesTheRest) {
    for (const Case& c : kCases) {
        sim::PrefSetting p;
        std::string error;
        ASSERT_EQ(sim::ParsePrefSetting(c.text, p, error), c.ok) << c.text << ": " << error;
        if (!c.ok) {
            EXPECT_EQ(error, c.stringValue) << c.text;
            // For a refused setting just the error is checked; what the parser left in 'p' is of
            // no interest.
            continue;
        }
        EXPECT_EQ(p.key, c.key) << c.text;
        EXPECT_EQ(p.isString, c.isString) << c.text;
        // The flag decides which of the two value fields counts, and the other one is not checked.
        if (c.isString)
            EXPECT_EQ(p.stringValue, c.stringValue) << c.text;
        else
            EXPECT_EQ(p.intValue, c.intValue) << c.text;
    }
}

TEST(SetPrefTest, ABadSettingStopsTheSessionBeforeItStarts) {
    sim::RunOptions options;
    // The first setting is good and the second is not, so the check must go past the first one and
    // name 'Money' in its error.
    options.setPrefs = {"Level=2", "Money=lots"};
    std::string error;
    EXPECT_FALSE(sim::CheckRunOptions(options, error));
    EXPECT_NE(error.find("--set-pref Money"), std::string::npos) << error;
    // Start has to refuse the same options by itself, for a caller that did not run the check
    // first.
    EXPECT_EQ(sim::Session::Start(options, error), nullptr);
}

}  // namespace
