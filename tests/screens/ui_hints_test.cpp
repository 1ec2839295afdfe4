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
    {"Absent", std::nullopt, nullptr, 0, false},
    {"SteerAndGrab", 1 | 32, nullptr, 33, false},
    {"Everything", 63, nullptr, 63, false},
    {"One", 1, nullptr, 1, true},
    {"Negative", -1, nullptr, 0, false},
    {"UnknownBits", 1 << UIHints::kCount, nullptr, 0, false},  // past every hint's bit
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

// Stores written by earlier builds keep their meaning: each pick-up's hint stays on the bit it was stored
// under, whatever the HUD's label order, and says what that pick-up does.
struct StoredBit {
    Enums::POWERUPTYPE type;
    int bit;
    const char* words;  // a word its line must hold
};
const StoredBit kStoredBits[] = {
    {Enums::POWERUPTYPE::INVUL, 2, "INVINCIBLE"},
    {Enums::POWERUPTYPE::LASERBEAM, 3, "LONG BEAM"},
    {Enums::POWERUPTYPE::FREEZE, 4, "FREEZE"},
};

TEST(HintBits, EachPickUpKeepsTheBitItWasStoredUnder) {
    for (const StoredBit& c : kStoredBits) {
        EXPECT_EQ(KindOf(c.type).hintBit, c.bit) << ToString(c.type);
        EXPECT_NE(std::string(UIHints::TextOf(c.bit, false)).find(c.words), std::string::npos)
            << ToString(c.type);
    }
    EXPECT_EQ(UIHints::kSteer, 0);
    EXPECT_EQ(UIHints::kBeam, 1);
    EXPECT_EQ(UIHints::kGrab, 5);
    EXPECT_NE(std::string(UIHints::TextOf(UIHints::kGrab, true)).find("GRABBED"), std::string::npos);
}

// A kind added to the table gets a line and a bit no other hint holds, and a store holding its bit reads as
// seen.
TEST(HintBits, EveryPickUpKindHasALineAndABitOfItsOwn) {
    Prefs::Use(nullptr);
    int all = (1 << UIHints::kSteer) | (1 << UIHints::kBeam) | (1 << UIHints::kGrab);
    for (const PickUpKind& k : kPickUpKinds) {
        EXPECT_EQ(all & (1 << k.hintBit), 0) << k.name << " shares a bit";
        all |= 1 << k.hintBit;
        EXPECT_STREQ(UIHints::TextOf(k.hintBit, false), k.hint) << k.name;
        EXPECT_NE(PickUpKindOfLabel(k.label), nullptr);
        EXPECT_EQ(PickUpKindOfLabel(k.label)->type, k.type) << k.name << " shares a label";
    }
    Prefs::SetInt(UIHints::kSeenKey, all);
    EXPECT_EQ(UIHints::SeenMask(), all);
    Prefs::Use(nullptr);
}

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
