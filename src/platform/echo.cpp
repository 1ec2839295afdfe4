/*
 * Copies the text byte by byte, escaping control bytes and counting UTF-8 character starts against
 * the limit.
 */
#include "platform/echo.h"

namespace pf {

std::string Echo(std::string_view text, size_t limit) {
    std::string out;
    // With limit 3, "abcd" gives "abc..." but "abc" stays whole: only a fourth start adds the
    // dots.
    size_t shown = 0;
    auto hex = [&](unsigned char b) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        out += "\\x";
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // A character starts at every byte that does not continue a UTF-8 sequence.
        if ((b & 0xC0) != 0x80 && shown++ == limit) {
            out += "...";
            break;
        }
        if (b < 0x20 || b == 0x7F) {
            hex(b);
        } else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // C1 controls take two bytes in UTF-8, so ++i consumes the second: C2 85 becomes
            // \xC2\x85.
            hex(b);
            hex(static_cast<unsigned char>(text[++i]));
        } else {
            out += char(b);
        }
    }
    return out;
}

}  // namespace pf
