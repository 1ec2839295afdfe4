// The record of hints already seen, and the reduced-motion choice, read from the preference store: values
// this game did not write read as nothing seen and full motion, never as a guess.
#include "screens/ui_hints.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/motion.h"
#include "platform/prefs.h"

namespace {

using pf::Prefs;

struct Stored {
    const char* name;
    std::optional<int> number;   // stored as an int
    const char* text = nullptr;  // or as a string
    int seen;                    // what SeenMask answers
    bool reduced;                // what Motion::Reduced answers for the same value under its own key
};

const Stored kCases[] = {
    {"Absent", std::nullopt, nullptr, 0, false}, {"SteerAndGrab", 1 | 32, nullptr, 33, false},
    {"Everything", 63, nullptr, 63, false},      {"One", 1, nullptr, 1, true},
    {"Negative", -1, nullptr, 0, false},         {"UnknownBits", 64, nullptr, 0, false},
    {"Text", std::nullopt, "63", 0, false},
};

class StoredPreference : public testing::TestWithParam<Stored> {
protected:
    void SetUp() override { Prefs::Use(nullptr); }
    void TearDown() override { Prefs::Use(nullptr); }
    static void Store(const char* key, const Stored& c) {
        if (c.number) Prefs::SetInt(key, *c.number);
        if (c.text) Prefs::SetString(key, c.text);
    }
};

TEST_P(StoredPreference, ReadsOnlyWhatTheGameWrites) {
    const Stored& c = GetParam();
    Store(UIHints::kSeenKey, c);
    Store(Motion::kReducedMotionKey, c);
    EXPECT_EQ(UIHints::SeenMask(), c.seen);
    EXPECT_EQ(Motion::Reduced(), c.reduced);
}

INSTANTIATE_TEST_SUITE_P(Values, StoredPreference, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Stored>& i) { return std::string(i.param.name); });

TEST(ReducedMotion, IsStoredUnderItsOwnKeyOutsideTheSavedRecord) {
    Prefs::Use(nullptr);
    Motion::SetReduced(true);
    EXPECT_EQ(Prefs::GetInt(Motion::kReducedMotionKey), 1);
    EXPECT_FALSE(Prefs::HasKey("_data"));
    EXPECT_FALSE(Prefs::Current().HasUnsavedChanges());
    Motion::SetReduced(false);
    EXPECT_FALSE(Motion::Reduced());
    Prefs::Use(nullptr);
}

}  // namespace
