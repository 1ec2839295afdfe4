#include "base/suffix_format.h"

#include <cstdlib>

std::vector<std::string> SuffixFormat::suffixList;
int32_t SuffixFormat::generationCount = 0;
bool SuffixFormat::negative = false;

std::string SuffixFormat::FormatWithSuffix(int32_t num) {
    negative = num < 0;
    // Widened first: the magnitude of the most negative 32-bit integer does not fit in 32 bits.
    const int64_t magnitude = std::llabs(int64_t(num));
    return FormatNumberWithSuffix(std::to_string(magnitude));
}

std::string SuffixFormat::FormatNumberWithSuffix(std::string_view digits) {
    const std::string sign = negative ? "-" : "";
    const size_t length = digits.size();
    if (length < 4) return sign + std::string(digits);

    const size_t a = length - 1;
    const size_t headLength = a % 3 + 1;
    // At least three digits follow the head, so both fraction digits are always there.
    std::string text(digits.substr(0, headLength));
    text += '.';
    text += digits.substr(headLength, 2);
    while (!text.empty() && text.back() == '0') text.pop_back();
    while (!text.empty() && text.back() == '.') text.pop_back();
    return sign + text + GetSuffixForNumber(int32_t(a / 3));
}

std::string SuffixFormat::GetSuffixForNumber(int32_t suffixID) {
    if (suffixList.empty()) suffixList = CreateFirstSuffix();
    // Beyond zz the generation rule would run out of letters (and memory, for absurd indices).
    if (suffixID < 0 || suffixID > kLastSuffixIndex) return "";
    if (suffixID > int32_t(suffixList.size()) - 1) IncreaseSuffixList(suffixList, suffixID);
    return suffixList[size_t(suffixID)];
}

std::vector<std::string> SuffixFormat::CreateFirstSuffix() {
    return {"", "K", "M", "B", "T"};
}

void SuffixFormat::IncreaseSuffixList(std::vector<std::string>& list, int32_t suffixIndex) {
    if (suffixIndex > kLastSuffixIndex) suffixIndex = kLastSuffixIndex;
    // The count is shared by every list, so a list other than suffixList can run out of prefix letters.
    while (int32_t(list.size()) - 1 < suffixIndex && generationCount <= 26) {
        if (generationCount == 0) {
            // Single letters; k is left out, "K" being the thousands.
            for (char c = 'a'; c <= 'z'; ++c)
                if (c != 'k') list.emplace_back(1, c);
        } else {
            const char first = char(96 + generationCount);
            for (char c = 'a'; c <= 'z'; ++c) list.push_back(std::string{first, c});
        }
        ++generationCount;
    }
}
