/*
 * Checks the shortening of whole numbers to at most two decimals and a magnitude suffix. The
 * formatter keeps shared state between calls: the sign of the last number formatted, which a bare
 * digit string then takes on, and a suffix list that grows on demand. The order of calls therefore
 * matters.
 */
#include "base/suffix_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

struct SuffixCase {
    int32_t number;
    const char* text;
};

TEST(SuffixFormat, FormatsWithTruncatedTwoDigitFractionsAndMagnitudeSuffixes) {
    // Fractions are cut, not rounded, and trailing zeros dropped: 1999 gives 1.99K, not 2K, and
    // 1200000 gives 1.2M. The lowest int32 is listed because its positive counterpart does not fit
    // in an int32.
    const SuffixCase cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1K"},
        {1050, "1.05K"},
        {1999, "1.99K"},
        {10000, "10K"},
        {100000, "100K"},
        {123456, "123.45K"},
        {1200000, "1.2M"},
        {999999999, "999.99M"},
        {std::numeric_limits<int32_t>::max(), "2.14B"},
        {-5, "-5"},
        {-1500, "-1.5K"},
        {-999, "-999"},
        {std::numeric_limits<int32_t>::min(), "-2.14B"},
    };
    for (const SuffixCase& c : cases) EXPECT_EQ(SuffixFormat::FormatWithSuffix(c.number), c.text) << c.number;
}

TEST(SuffixFormat, DigitStringsUseTheSignLeftByTheLastFormat) {
    // Called only for the sign it leaves behind; the text it returns is not used.
    SuffixFormat::FormatWithSuffix(-1);
    EXPECT_EQ(SuffixFormat::FormatNumberWithSuffix("2500"), "-2.5K");
    SuffixFormat::FormatWithSuffix(1);
    EXPECT_EQ(SuffixFormat::FormatNumberWithSuffix("2500"), "2.5K");
    // Sixteen digits reach the first generated suffix.
    EXPECT_EQ(SuffixFormat::FormatNumberWithSuffix("1234567890123456"), "1.23a");
    // Thirteen digits are four groups of three after the leading digit, and index 4 is T. The
    // sixteen above make five groups, and index 5 is a.
    EXPECT_EQ(SuffixFormat::FormatNumberWithSuffix("1000000000000"), "1T");
}

TEST(SuffixFormat, GeneratedSuffixesSkipTheSingleKButNotTheDoubleOnes) {
    // Single letters fill 5 to 29, 25 of them because k is left out (14 is j, 15 is l). Pairs
    // start at 30 and use all 26 letters, so ba is 30 + 26 = 56.
    const struct {
        int32_t id;
        const char* suffix;
    } cases[] = {
        {0, ""},
        {1, "K"},
        {3, "B"},
        {4, "T"},
        {5, "a"},
        {14, "j"},
        {15, "l"},
        {29, "z"},
        {30, "aa"},
        {40, "ak"},
        {55, "az"},
        {56, "ba"},
        {81, "bz"},
        {82, "ca"},
        {SuffixFormat::kLastSuffixIndex, "zz"},
        {SuffixFormat::kLastSuffixIndex + 1, ""},
        {-1, ""},
        {std::numeric_limits<int32_t>::max(), ""},
    };
    // Ids below zero or past zz answer an empty suffix. They must not grow the list either, or the
    // largest int32 would ask for billions of entries.
    for (const auto& c : cases) EXPECT_EQ(SuffixFormat::GetSuffixForNumber(c.id), c.suffix) << c.id;
    // The list only grows, and never past zz.
    EXPECT_EQ(SuffixFormat::suffixList.size(), size_t(SuffixFormat::kLastSuffixIndex + 1));
}

TEST(SuffixFormat, TheFirstListIsTheFiveNamedMagnitudes) {
    EXPECT_EQ(SuffixFormat::CreateFirstSuffix(), (std::vector<std::string>{"", "K", "M", "B", "T"}));
}

}  // namespace
