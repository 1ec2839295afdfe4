#pragma once
// Integers written with short magnitude suffixes: 1050 -> "1.05K", 1200000 -> "1.2M". Digits are truncated,
// never rounded. Main thread only: the state below is shared and unguarded.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SuffixFormat {
public:
    // Suffix by magnitude index (index n stands for 1000^n); filled on first use and only ever grows.
    static std::vector<std::string> suffixList;
    // Generations of generated suffixes appended so far.
    static int32_t generationCount;
    // Sign of the number being formatted: set by FormatWithSuffix, read by FormatNumberWithSuffix.
    static bool negative;

    // Any 32-bit integer, the most negative one included ("-2.14B").
    static std::string FormatWithSuffix(int32_t num);
    // A string of decimal digits (no sign: the sign comes from `negative`).
    static std::string FormatNumberWithSuffix(std::string_view digits);
    // "" for 0, "K", "M", "B", "T", then a..z without k, then aa..az, ba..bz, ... up to za..zz (index 705).
    // Negative indices and those beyond zz have no suffix: "".
    static std::string GetSuffixForNumber(int32_t suffixID);
    static std::vector<std::string> CreateFirstSuffix();
    // Appends generations until `suffixIndex` is a valid index (at most up to the za..zz generation).
    static void IncreaseSuffixList(std::vector<std::string>& list, int32_t suffixIndex);

    // Index of the last suffix that the generation rule can make (zz).
    static constexpr int32_t kLastSuffixIndex = 4 + 25 + 26 * 26;
};
