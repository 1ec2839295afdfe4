/*
 * Checks how the player's record, boolean and double preferences and the bought flags go to the
 * preference store and come back. The fixture gives a test its own store and log capture, so a
 * test can plant raw text or ints, load through the code under test, then compare the values, the
 * keys left behind and the warnings. The record tests follow its route: parse the text, keep an
 * unreadable one aside, mend fields out of range, save, and merge with what another copy of the
 * game stored. Loops that expect the first kept-aside key or a single warning clear both the store
 * and the captured lines for each case.
 */
#include "core/user_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/mdl.h"
#include "base/prefs_ext.h"
#include "core/bought_flags.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace {

using pf::Prefs;

// Every test starts on an empty in-memory store with warnings captured.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Prefs::Use(nullptr);
        pf::Log::SetCapture(&lines);
    }
    void TearDown() override {
        // The log holds a pointer to the fixture's own vector, so it is detached here, before the
        // fixture is destroyed; a later warning would otherwise be written into freed memory.
        pf::Log::SetCapture(nullptr);
        Prefs::Use(nullptr);
    }
    std::vector<std::string> lines;
};

using UserDataTest = StoreTest;
using PrefsExtTest = StoreTest;
using BoughtFlagsTest = StoreTest;

// Adjacent literals join into one text without spaces. It is compared byte for byte, so a
// reordered, renamed or added member, or a changed default, fails the test below.
constexpr const char* kDefaultJson =
    R"({"sound":true,"vibrate":true,"BGM":true,"tutorial":false,"boySkinUsed":0,"girlSkinUsed":0,)"
    R"("weaponUsed":0,"totalSkin":0,"totalWeapon":0,"level":1,"money":100,"upgradeIncome":1,"upgradeHP":1,)"
    R"("upgradeReload":1})";

TEST_F(UserDataTest, DefaultsSerializeAsTheFourteenMembersInFieldOrder) {
    EXPECT_EQ(UserData().ToJson(), kDefaultJson);
}

// Each field gets a value other than its default, so a member that Save or Load forgot would come
// back as the default and show up in the comparison.
TEST_F(UserDataTest, SaveWritesTheRecordAndFlushesAndLoadGivesItBack) {
    UserData d;
    d.sound = false;
    d.vibrate = false;
    d.BGM = false;
    d.tutorial = true;
    d.boySkinUsed = 2;
    d.girlSkinUsed = 1;
    d.weaponUsed = 2;
    d.totalSkin = 3;
    d.totalWeapon = 2;
    d.level = 57;
    // The largest 32-bit int, to show that the top of the range survives the trip through text.
    d.money = 2147483647;
    d.upgradeIncome = 5;
    // A negative upgrade is stored and loaded unchanged and without a warning: this field has no
    // range that Load would mend it to.
    d.upgradeHP = -6;
    d.upgradeReload = 7;
    d.Save();
    EXPECT_EQ(
        Prefs::GetString("_data"),
        R"({"sound":false,"vibrate":false,"BGM":false,"tutorial":true,"boySkinUsed":2,"girlSkinUsed":1,)"
        R"("weaponUsed":2,"totalSkin":3,"totalWeapon":2,"level":57,"money":2147483647,"upgradeIncome":5,)"
        R"("upgradeHP":-6,"upgradeReload":7})");
    // Save has to flush by itself; the test makes no call to Prefs::Save.
    EXPECT_FALSE(Prefs::Current().HasUnsavedChanges());
    EXPECT_EQ(UserData::Load(), d);
    EXPECT_TRUE(lines.empty());
}

// An absent key and an empty text both count as a first run, not as a damaged record: no copy is
// put aside and no warning is logged.
TEST_F(UserDataTest, FirstRunLoadsDefaultsAndWritesNothing) {
    for (bool emptyText : {false, true}) {
        SCOPED_TRACE(emptyText ? "empty text" : "absent key");
        Prefs::DeleteAll();
        if (emptyText) Prefs::SetString("_data", "");
        const UserData d = UserData::Load();
        EXPECT_EQ(d, UserData());
        EXPECT_EQ(d.money, 100);
        EXPECT_EQ(d.level, 1);
        EXPECT_TRUE(d.sound && d.vibrate && d.BGM);
        // Load must not add keys. With the empty text the one entry is the key planted above; with
        // the absent key the store stays empty.
        EXPECT_EQ(Prefs::Current().Entries().size(), emptyText ? 1u : 0u);
    }
    EXPECT_TRUE(lines.empty());
}

// Damage comes in two degrees. When the text parses as an object but a member has the wrong type,
// the other members are kept, so level stays 7; when the text is refused as a whole, the result is
// plain defaults. In both cases the original text is stored under a numbered key before a save can
// overwrite it.
TEST_F(UserDataTest, AnUnreadableRecordIsKeptAsideAndItsValidMembersSurvive) {
    UserData levelSeven;
    levelSeven.level = 7;
    // Well-formed JSON with 40 arrays nested in an ignored member. The expected result is the
    // defaults and not level 7, so nesting this deep makes the loader refuse the whole text.
    const std::string deep = R"({"level":7,"x":)" + std::string(40, '[') + std::string(40, ']') + "}";
    // Also well-formed, but over 70000 characters long. Level 7 is again not expected to survive,
    // because a text of this size is refused before its members count.
    const std::string huge = R"({"level":7,"pad":")" + std::string(70000, 'p') + R"("})";
    struct Case {
        std::string text;
        UserData expected;
    } cases[] = {
        {"certainly not json", UserData()},
        {std::string(kDefaultJson).substr(0, 60), UserData()},  // cut short mid-write
        {"[1,2,3]", UserData()},
        {R"("a string")", UserData()},
        {R"({"level":7,"money":1.5})", levelSeven},
        {R"({"level":7,"sound":"yes"})", levelSeven},
        {deep, UserData()},
        {huge, UserData()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        // Without this the second case would find the first one's copy in the store and be
        // numbered 2, and the key checked below would hold the wrong text.
        Prefs::DeleteAll();
        lines.clear();
        Prefs::SetString("_data", c.text);

        UserData d = UserData::Load();
        EXPECT_EQ(d, c.expected);
        EXPECT_EQ(Prefs::GetString("_data.unreadable.1"), c.text);
        ASSERT_EQ(lines.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(lines[0].rfind("warning: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("\"_data.unreadable.1\""), std::string::npos) << lines[0];

        d.Save();
        EXPECT_EQ(Prefs::GetString("_data"), d.ToJson());
        EXPECT_EQ(Prefs::GetString("_data.unreadable.1"), c.text)
            << "the first save must not destroy the text";
    }
}

// A value of the wrong kind under the record's key is treated like broken text: the int 42 is
// written out as "42", put aside, and defaults are loaded.
TEST_F(UserDataTest, AnIntUnderTheRecordKeyIsKeptAsideAsText) {
    Prefs::SetInt("_data", 42);
    EXPECT_EQ(UserData::Load(), UserData());
    EXPECT_EQ(Prefs::GetString("_data.unreadable.1"), "42");
    EXPECT_EQ(lines.size(), 1u);
}

// The money cases sit on both sides of the 32-bit limits. 4294967297 is 2^32 + 1 and would become
// 1 if it were cut to 32 bits, and 18446744073709551617 is 2^64 + 1, too big even for 64 bits;
// both must be refused, not wrapped. 1.0 is refused too, since a number written with a fraction is
// not an integer in JSON, and neither 0 nor "false" passes for a bool.
TEST_F(UserDataTest, MembersMustHoldTheirExactJsonType) {
    struct Case {
        const char* member;
        const char* value;
        bool valid;
    } cases[] = {
        {"money", "0", true},
        {"money", "2147483647", true},
        {"money", "-2147483648", true},
        {"money", "2147483648", false},
        {"money", "-2147483649", false},
        {"money", "4294967297", false},
        {"money", "18446744073709551617", false},
        {"money", "1e300", false},
        {"money", "1.5", false},
        {"money", "1.0", false},
        {"money", R"("ten")", false},
        {"money", "true", false},
        {"money", "null", false},
        {"money", "[5]", false},
        {"sound", "false", true},
        {"sound", "0", false},
        {"sound", R"("false")", false},
        {"sound", "null", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " = " + c.value);
        // Gives for example {"level":3,"money":1.5}. The valid level in front shows whether one
        // bad member spoils its neighbours.
        const std::string text = std::string(R"({"level":3,")") + c.member + "\":" + c.value + "}";
        std::string problems;
        const UserData d = UserData::FromJson(text, &problems);
        EXPECT_EQ(d.level, 3) << "other members are kept";
        EXPECT_EQ(problems.empty(), c.valid) << problems;
        if (!c.valid) {
            // The problem text has to name the member at fault, and that member falls back to its
            // default: 100 for money, true for sound.
            EXPECT_NE(problems.find(c.member), std::string::npos) << problems;
            EXPECT_EQ(d.money, 100);
            EXPECT_TRUE(d.sound);
        } else if (std::strcmp(c.member, "money") == 0) {
            // Comparing as text checks the exact digits, so a clamped or wrapped number cannot
            // pass.
            EXPECT_EQ(std::to_string(d.money), c.value);
        } else {
            EXPECT_FALSE(d.sound);
        }
    }
}

// A record with extra or absent members is still readable, so a text that carries "gems" or lacks
// most fields loads without a warning and without a copy put aside.
TEST_F(UserDataTest, UnknownMembersAreIgnoredAndMissingOnesKeepTheirDefaults) {
    Prefs::SetString("_data", R"({"money":5,"gems":{"a":[1,2]},"level":2})");
    UserData expected;
    expected.money = 5;
    expected.level = 2;
    EXPECT_EQ(UserData::Load(), expected);
    EXPECT_FALSE(Prefs::HasKey("_data.unreadable.1"));
    EXPECT_TRUE(lines.empty());
}

TEST_F(UserDataTest, EveryUnreadableRecordIsKeptUnderItsOwnKeyAndOnlyTheOldestGoPastTheBound) {
    // A copy from an earlier version under the bare key is the oldest.
    Prefs::SetString("_data.unreadable", "legacy");
    Prefs::SetString("_data.unreadable.x", "not one of ours");
    // Three more than the bound, so that the oldest numbered copies must be dropped as well as the
    // bare legacy key. If the bound were 5, eight would be found and numbers 4 to 8 would stay.
    const size_t found = USER_DATA_UNREADABLE_KEPT + 3;
    for (size_t i = 1; i <= found; ++i) {
        const std::string text = "broken " + std::to_string(i);
        Prefs::SetString("_data", text);
        EXPECT_EQ(UserData::Load(), UserData());
        // The game saves its record at start-up; the next broken one is found on a later start.
        UserData().Save();
        // Checked straight after each load, while the copy is the newest. The number keeps rising
        // after old copies are dropped; a reused number would overwrite a text still being kept.
        ASSERT_EQ(Prefs::GetString("_data.unreadable." + std::to_string(i)), text) << "each has its own key";
    }
    std::vector<std::string> kept;
    for (const pf::PrefEntry& e : Prefs::Current().Entries())
        if (e.key.rfind("_data.unreadable", 0) == 0) kept.push_back(e.key + "=" + e.stringValue);
    // The key ending in "x" has no number, so it neither counts towards the bound nor gets
    // removed.
    std::vector<std::string> expected = {"_data.unreadable.x=not one of ours"};
    for (size_t i = found - USER_DATA_UNREADABLE_KEPT + 1; i <= found; ++i)
        expected.push_back("_data.unreadable." + std::to_string(i) + "=broken " + std::to_string(i));
    // Keys sort as text, with "10" before "2", so both lists are sorted the same way to make the
    // comparison independent of the store's order.
    std::sort(kept.begin(), kept.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected) << "the newest " << USER_DATA_UNREADABLE_KEPT
                              << " stay, the legacy copy went first";

    // Read again before a save replaced it: not kept twice.
    Prefs::SetString("_data", "broken again");
    // The second load finds the same text under the record's key and must recognise the copy it
    // already has. A new copy for each load would push older, different texts past the bound.
    UserData::Load();
    UserData::Load();
    EXPECT_EQ(Prefs::GetString("_data.unreadable." + std::to_string(found + 1)), "broken again");
    EXPECT_FALSE(Prefs::HasKey("_data.unreadable." + std::to_string(found + 2)));
}

// A value out of range is replaced by the nearest end for totals, money and level: totalSkin
// 5000000 becomes 4 and -3 becomes 0. A skin or weapon in use goes to 0 instead, so 99 gives 0 and
// not 2.
TEST_F(UserDataTest, FieldsOutOfTheirRangeAreMendedAndLoggedWithTheirOldValue) {
    struct Case {
        const char* member;
        const char* stored;
        const char* range;
        int mended;
    } cases[] = {
        {"money", "-500", "0 to 2147483647", 0}, {"money", "-2147483648", "0 to 2147483647", 0},
        {"level", "-7", "1 to 2147483647", 1},   {"level", "0", "1 to 2147483647", 1},
        {"boySkinUsed", "99", "0 to 2", 0},      {"boySkinUsed", "-1", "0 to 2", 0},
        {"girlSkinUsed", "3", "0 to 2", 0},      {"weaponUsed", "99", "0 to 2", 0},
        {"totalSkin", "5000000", "0 to 4", 4},   {"totalSkin", "-3", "0 to 4", 0},
        {"totalWeapon", "3", "0 to 2", 2},       {"totalWeapon", "-2147483648", "0 to 2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " = " + c.stored);
        Prefs::DeleteAll();
        lines.clear();
        // For the money and level cases the member appears twice, as in
        // {"money":250,"level":4,"money":-500}. The later one counts, which is why the checks on
        // the other fields skip the member under test.
        Prefs::SetString("_data",
                         std::string(R"({"money":250,"level":4,")") + c.member + "\":" + c.stored + "}");
        const UserData d = UserData::Load();
        // Reading the result back through its JSON lets the table pick a field by name.
        const nlohmann::json j = nlohmann::json::parse(d.ToJson());
        EXPECT_EQ(j[c.member].get<int>(), c.mended);
        // The other fields are kept as stored.
        if (std::strcmp(c.member, "money") != 0) {
            EXPECT_EQ(d.money, 250);
        }
        if (std::strcmp(c.member, "level") != 0) {
            EXPECT_EQ(d.level, 4);
        }
        ASSERT_EQ(lines.size(), 1u);
        // The whole line is fixed, for example "warning: UserData: the stored totalSkin was
        // 5000000, out of 0 to 4; now 4".
        EXPECT_EQ(lines[0], std::string("warning: UserData: the stored ") + c.member + " was " + c.stored +
                                ", out of " + c.range + "; now " + std::to_string(c.mended));
        EXPECT_FALSE(Prefs::HasKey("_data.unreadable.1")) << "a record out of range is still readable";
    }
}

TEST_F(UserDataTest, FieldsAtTheEndsOfTheirRangesAreKept) {
    UserData d;
    d.money = 2147483647;
    d.level = 2147483647;
    d.boySkinUsed = 2;
    d.girlSkinUsed = 2;
    d.weaponUsed = 2;
    d.totalSkin = UserData::kMaxTotalSkin;
    d.totalWeapon = UserData::kMaxTotalWeapon;
    d.upgradeHP = -6;  // carried, never read: kept as it was
    // Mend changes the object it is called on, so it runs on a copy and the original stays for
    // comparison. An empty result means nothing was mended.
    UserData mended = d;
    EXPECT_TRUE(mended.Mend().empty());
    EXPECT_EQ(mended, d);
    d.money = 0;
    d.level = 1;
    d.boySkinUsed = d.girlSkinUsed = d.weaponUsed = d.totalSkin = d.totalWeapon = 0;
    mended = d;
    EXPECT_TRUE(mended.Mend().empty());
    EXPECT_EQ(mended, d);
}

// Two copies of the game on one store: what each did since the one saving last looked is kept.
TEST(UserDataMerge, EachFieldKeepsWhatEitherCopyEarnedOrChose) {
    // The three functions edit copies of one base, so a field a function leaves alone equals the
    // base and counts as unchanged on that side.
    struct Case {
        const char* name;
        void (*theirs)(UserData&);  // the other copy's changes since the base
        void (*mine)(UserData&);    // this copy's
        void (*want)(UserData&);    // the merged record, from the base
    } cases[] = {
        {"a setting changed here, progress there: both kept",
         [](UserData& d) { d.level = 4, d.money = 2300; }, [](UserData& d) { d.vibrate = false; },
         [](UserData& d) { d.level = 4, d.money = 2300, d.vibrate = false; }},
        {"money earned there and spent here adds up", [](UserData& d) { d.money = 1100; },  // +100
         [](UserData& d) { d.money = 40; },                                                 // -960
         [](UserData& d) { d.money = 140; }},
        {"spending more than the other copy left stops at nothing", [](UserData& d) { d.money = 10; },
         [](UserData& d) { d.money = 0; }, [](UserData& d) { d.money = 0; }},
        {"earnings together stop at the top", [](UserData& d) { d.money = 2147483000; },
         [](UserData& d) { d.money = 100000; }, [](UserData& d) { d.money = 2147483647; }},
        {"a level won in both is the higher", [](UserData& d) { d.level = 3; },
         [](UserData& d) { d.level = 2; }, [](UserData& d) { d.level = 3; }},
        {"a level left alone here is never set back", [](UserData& d) { d.level = 9; },
         [](UserData& d) { d.sound = false; }, [](UserData& d) { d.level = 9, d.sound = false; }},
        {"a skin bought in each counts twice, within what the shop sells",
         [](UserData& d) { d.totalSkin = 1, d.boySkinUsed = 1; },
         [](UserData& d) { d.totalSkin = 1, d.girlSkinUsed = 2; },
         [](UserData& d) { d.totalSkin = 2, d.boySkinUsed = 1, d.girlSkinUsed = 2; }},
        {"a setting both changed is this copy's", [](UserData& d) { d.weaponUsed = 1, d.BGM = false; },
         [](UserData& d) { d.weaponUsed = 2, d.BGM = true; },
         [](UserData& d) { d.weaponUsed = 2, d.BGM = false; }},
    };
    // Money is merged by difference: theirs + (mine - base), so 1100 + (40 - 1000) = 140. The
    // result is held to the valid range: 10 + (0 - 1000) = -990 gives 0, and 2147483000 + 99000
    // passes the int limit and gives 2147483647. Bought totals add up in the same way, while level
    // takes the higher value. In the last case BGM is true in both base and mine, so only the
    // other copy changed it and its false stays.
    UserData base;
    base.money = 1000;
    base.level = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserData theirs = base, mine = base, want = base;
        c.theirs(theirs);
        c.mine(mine);
        c.want(want);
        EXPECT_EQ(UserData::Merge(base, theirs, mine).ToJson(), want.ToJson());
        // As the store asks for it, over the stored texts.
        const std::string baseText = base.ToJson();
        EXPECT_EQ(UserData::MergeStored(&baseText, theirs.ToJson(), mine.ToJson()), want.ToJson());
    }
    // No record when this copy loaded: the defaults were its start.
    UserData theirs, mine;
    // With a null base the differences are taken from a default record. This copy's level is still
    // the default 1, so the other copy's 5 stands.
    theirs.level = 5;
    mine.money = 150;
    EXPECT_EQ(UserData::FromJson(UserData::MergeStored(nullptr, theirs.ToJson(), mine.ToJson())).level, 5);
    // A text that is not a record is not merged into.
    EXPECT_EQ(UserData::MergeStored(nullptr, "{broken", mine.ToJson()), mine.ToJson());
}

TEST_F(UserDataTest, ASaveAfterAnotherCopysSaveMakesTheLiveRecordTheMergedOne) {
    const std::string path = ::testing::TempDir() + "/user_data_two_copies.db";
    // A file left by an earlier run that stopped halfway would change what the first load sees.
    std::remove(path.c_str());
    Prefs::Use(pf::PrefStore::Open(path));
    // What is loaded here is the starting point for the later merge: the file has no record yet,
    // so it equals the defaults.
    UserData live = UserData::Load();  // this copy, on the menu
    {
        // A second store on the same file stands in for the other running copy. Its save comes
        // after the load above and before the save below, which is the order that forces a merge.
        auto other = pf::PrefStore::Open(path);
        ASSERT_TRUE(other);
        UserData played;
        played.level = 4;
        played.money = 3700;
        other->SetString(USER_DATA_KEY, played.ToJson());
        other->SetInt("SaveBoySkinBought1", 1);
        ASSERT_TRUE(other->Save());
    }
    live.sound = false;
    live.Save();
    // Save must write the merged values back into the live object too. If it kept level 1, the
    // running game would go on from old progress.
    EXPECT_EQ(live.level, 4);
    EXPECT_EQ(live.money, 3700);
    EXPECT_FALSE(live.sound);
    std::array<bool, 3> flags{true, false, false};
    // Index 1 is false here although the other copy has stored 1 for it. The save must not turn
    // that purchase back into 0.
    SaveBoughtFlags(BOY_SKIN_BOUGHT_PREFIX, flags);  // this copy never saw the purchase
    ASSERT_TRUE(Prefs::Save());
    Prefs::Use(nullptr);
    auto reopened = pf::PrefStore::Open(path);
    EXPECT_EQ(UserData::FromJson(reopened->GetString(USER_DATA_KEY)), live);
    EXPECT_EQ(reopened->GetInt("SaveBoySkinBought1"), 1) << "a skin bought by the other copy stays bought";
    std::remove(path.c_str());
}

// The default applies when the key is absent and for no other reason: int 2 or the string "1"
// reads false even with a default of true. The MDL functions must agree with the PrefsExt ones.
TEST_F(PrefsExtTest, BoolsAreTheIntOneAndEveryOtherValueReadsFalse) {
    struct Case {
        const char* name;
        void (*store)();
        bool get, getDefaultTrue, getDefaultFalse;
    } cases[] = {
        {"absent", [] {}, false, true, false},
        {"int 1", [] { Prefs::SetInt("k", 1); }, true, true, true},
        {"int 0", [] { Prefs::SetInt("k", 0); }, false, false, false},
        {"int 2", [] { Prefs::SetInt("k", 2); }, false, false, false},
        {"string 1", [] { Prefs::SetString("k", "1"); }, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prefs::DeleteAll();
        c.store();
        EXPECT_EQ(PrefsExt::GetBool("k"), c.get);
        EXPECT_EQ(PrefsExt::GetBool("k", true), c.getDefaultTrue);
        EXPECT_EQ(PrefsExt::GetBool("k", false), c.getDefaultFalse);
        EXPECT_EQ(MDL::GetBool("k"), c.get);
        EXPECT_EQ(MDL::GetBool("k", true), c.getDefaultTrue);
    }
    PrefsExt::SetBool("p", true);
    MDL::SetBool("m", false);
    EXPECT_EQ(Prefs::Current().KindOf("p"), pf::PrefKind::Int);
    EXPECT_EQ(Prefs::GetInt("p", -1), 1);
    EXPECT_EQ(Prefs::GetInt("m", -1), 0);
}

// The values cover the awkward ends: a fraction without an exact binary form, the largest double,
// the smallest one above zero (5e-324) and both infinities.
TEST_F(PrefsExtTest, DoublesRoundTripThroughTheirShortestText) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,    -0.0, 0.1, 1.0 / 3.0, -2.5, 1e300, std::numeric_limits<double>::max(),
                             5e-324, inf,  -inf};
    for (double v : values) {
        const std::string text = PrefsExt::DoubleToString(v);
        SCOPED_TRACE(text);
        const double back = PrefsExt::StringToDouble(text);
        EXPECT_EQ(back, v);
        // -0.0 compares equal to 0.0, so a lost minus sign shows up only here.
        EXPECT_EQ(std::signbit(back), std::signbit(v));
        PrefsExt::SetDouble("d", v);
        EXPECT_EQ(PrefsExt::GetDouble("d"), v);
    }
    EXPECT_EQ(PrefsExt::DoubleToString(0.1), "0.1");
    EXPECT_EQ(PrefsExt::DoubleToString(1234.5), "1234.5") << "no grouping, '.' as the decimal point";
    // NaN is unequal to itself, so it cannot take part in the loop above.
    EXPECT_TRUE(std::isnan(PrefsExt::StringToDouble(PrefsExt::DoubleToString(std::nan("")))));
}

// The whole text has to be a number, apart from spaces around it: "1.5x" gives 0, not 1.5. A
// number too large for a double, such as 1e400, gives 0 as well, while the word "infinity" is read
// as infinity.
TEST_F(PrefsExtTest, UnreadableTextGivesZeroAndAbsentKeysTheDefault) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"1.5x", 0},
        {"1,5", 0},
        {"+-1", 0},
        {"1e400", 0},
        {" 2.5 ", 2.5},
        {"+3", 3},
        {"-7e-1", -0.7},
        {"infinity", std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrefsExt::StringToDouble(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(PrefsExt::GetDouble("absent", 2.75), 2.75);
    EXPECT_EQ(PrefsExt::GetDouble("absent"), 0.0);
    Prefs::SetString("empty", "");
    // An empty string is a stored value that cannot be read, so it gives 0 and not the default 9.
    // An int under the key counts as no double at all, so there the default is used.
    EXPECT_EQ(PrefsExt::GetDouble("empty", 9.0), 0.0);
    Prefs::SetInt("int", 4);
    EXPECT_EQ(PrefsExt::GetDouble("int", 9.0), 9.0) << "an int is not a stored double";
}

TEST_F(BoughtFlagsTest, SaveStoresOneOrZeroPerIndexAndLeavesTheFlushToTheCaller) {
    const std::array<bool, 3> flags{true, false, true};
    ASSERT_FALSE(Prefs::Current().HasUnsavedChanges());
    SaveBoughtFlags(BOY_SKIN_BOUGHT_PREFIX, flags);
    // The default of -1 tells a missing key from a stored 0, so this also proves that false flags
    // are written.
    EXPECT_EQ(Prefs::GetInt("SaveBoySkinBought0", -1), 1);
    EXPECT_EQ(Prefs::GetInt("SaveBoySkinBought1", -1), 0);
    EXPECT_EQ(Prefs::GetInt("SaveBoySkinBought2", -1), 1);
    EXPECT_EQ(Prefs::Current().Entries().size(), 3u);
    EXPECT_TRUE(Prefs::Current().HasUnsavedChanges());

    SaveBoughtFlags(GIRL_SKIN_BOUGHT_PREFIX, flags);
    SaveBoughtFlags(WEAPON_BOUGHT_PREFIX, flags);
    // The word order differs from the boy's keys, SaveSkinGirlBought against SaveBoySkinBought.
    // Stored purchases are found by these exact names, so making them uniform would lose them.
    EXPECT_TRUE(Prefs::HasKey("SaveSkinGirlBought2"));
    EXPECT_TRUE(Prefs::HasKey("SaveWeaponBought2"));
}

// An absent key leaves the caller's element as it was, so the array passed in supplies the
// defaults. A stored value overrides it both ways: 1 sets the flag, and anything else clears it,
// even at index 0.
TEST_F(BoughtFlagsTest, LoadReadsOnlyTheIntOneAsBoughtAndKeepsElementsWithoutAKey) {
    struct Case {
        const char* name;
        void (*store)();
        std::array<bool, 3> expected;
    } cases[] = {
        {"nothing stored", [] {}, {true, false, false}},
        {"0 at index 0 takes away the starting skin",
         [] { Prefs::SetInt("SaveBoySkinBought0", 0); },
         {false, false, false}},
        {"1 at index 1", [] { Prefs::SetInt("SaveBoySkinBought1", 1); }, {true, true, false}},
        {"2 at index 2", [] { Prefs::SetInt("SaveBoySkinBought2", 2); }, {true, false, false}},
        {"a string 1", [] { Prefs::SetString("SaveBoySkinBought1", "1"); }, {true, false, false}},
        {"another family's key", [] { Prefs::SetInt("SaveSkinBoyBought1", 1); }, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prefs::DeleteAll();
        c.store();
        std::array<bool, 3> flags{true, false, false};
        LoadBoughtFlags(BOY_SKIN_BOUGHT_PREFIX, flags);
        EXPECT_EQ(flags, c.expected);
    }
}

}  // namespace
