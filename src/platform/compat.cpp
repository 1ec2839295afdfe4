#include "platform/compat.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pf::fallback {

namespace {

// The shortest decimal digits of `value` (positive, finite; no trailing zeros) that read back to it, and
// the decimal exponent of the first digit: 1.25e3 is "125" and 3. Fixed buffers: a frame's text may come here.
struct Digits {
    char d[24];
    int count = 0;
    int exponent = 0;
};

template <class T>
bool ReadsBack(const Digits& d, T value) {
    char text[48];
    int n = 0;
    text[n++] = d.d[0];
    text[n++] = '.';
    for (int i = 1; i < d.count; ++i) text[n++] = d.d[i];
    std::snprintf(text + n, sizeof text - size_t(n), "e%d", d.exponent);
    return (std::is_same_v<T, float> ? T(std::strtof(text, nullptr)) : T(std::strtod(text, nullptr))) ==
           value;
}

// The same count of digits one step up or down in the last place (false when the step leaves the count).
bool Step(Digits& d, int by) {
    for (int i = d.count - 1; i >= 0; --i) {
        const int v = d.d[i] - '0' + by;
        if (v >= 0 && v <= 9) {
            d.d[i] = char('0' + v);
            return d.d[0] != '0';
        }
        d.d[i] = by > 0 ? '0' : '9';
    }
    return false;
}

template <class T>
Digits ShortestDigits(T value) {
    constexpr int kMaxDigits = std::is_same_v<T, float> ? 9 : 17;
    Digits out;
    for (int precision = 1; precision <= kMaxDigits; ++precision) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*e", precision - 1, double(value));
        // text is "d.ddde[+-]xx" (or "de[+-]xx").
        const char* e = std::strchr(text, 'e');
        out.count = 0;
        for (const char* c = text; c < e; ++c)
            if (*c >= '0' && *c <= '9') out.d[out.count++] = *c;
        out.exponent = std::atoi(e + 1);
        if (precision == kMaxDigits || ReadsBack(out, value)) break;
        // Next to a power of two the neighbours are unevenly far: the nearest text of this many digits may
        // miss while the one beside it reads back.
        Digits up = out, down = out;
        if (Step(up, +1) && ReadsBack(up, value)) {
            out = up;
            break;
        }
        if (Step(down, -1) && ReadsBack(down, value)) {
            out = down;
            break;
        }
    }
    while (out.count > 1 && out.d[out.count - 1] == '0') --out.count;
    return out;
}

// Appends to a bounded buffer; `n` counts what would have been written.
struct Out {
    char text[400];
    size_t n = 0;
    void Put(char c) {
        if (n < sizeof text) text[n] = c;
        ++n;
    }
    void Put(const char* s) {
        while (*s) Put(*s++);
    }
};

void Scientific(const Digits& d, Out& o) {
    o.Put(d.d[0]);
    if (d.count > 1) o.Put('.');
    for (int i = 1; i < d.count; ++i) o.Put(d.d[i]);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
    o.Put(e);
}

// Fixed notation of the shortest digits; a whole number past them is written exactly (as printf's %.0f),
// which is as short and closer to the value than zeros would be.
template <class T>
void Fixed(T value, const Digits& d, Out& o) {
    if (d.exponent < 0) {
        o.Put("0.");
        for (int i = 0; i < -d.exponent - 1; ++i) o.Put('0');
        for (int i = 0; i < d.count; ++i) o.Put(d.d[i]);
        return;
    }
    const int whole = d.exponent + 1;
    if (d.count <= whole) {
        char text[320];
        std::snprintf(text, sizeof text, "%.0f", double(value));
        o.Put(text);
        return;
    }
    for (int i = 0; i < d.count; ++i) {
        if (i == whole) o.Put('.');
        o.Put(d.d[i]);
    }
}

enum class Mode { Plain, Fixed, Scientific, General };

Mode ModeOf(std::chars_format f) {
    if (f == std::chars_format::fixed) return Mode::Fixed;
    if (f == std::chars_format::scientific) return Mode::Scientific;
    return Mode::General;
}

template <class T>
std::to_chars_result Format(char* first, char* last, T value, Mode mode) {
    Out o;
    if (std::signbit(value)) o.Put('-');
    if (std::isnan(value)) {
        o.Put("nan");
    } else if (std::isinf(value)) {
        o.Put("inf");
    } else if (value == 0) {
        o.Put(mode == Mode::Scientific ? "0e+00" : "0");
    } else {
        const T magnitude = std::fabs(value);
        const Digits d = ShortestDigits(magnitude);
        Out fixed, scientific;
        Fixed(magnitude, d, fixed);
        Scientific(d, scientific);
        bool useFixed = mode == Mode::Fixed;
        if (mode == Mode::Plain) useFixed = fixed.n <= scientific.n;
        // As %g with its default precision of 6 decides, the digits still the shortest.
        if (mode == Mode::General) useFixed = d.exponent >= -4 && d.exponent < 6;
        const Out& chosen = useFixed ? fixed : scientific;
        for (size_t i = 0; i < chosen.n && i < sizeof chosen.text; ++i) o.Put(chosen.text[i]);
        if (chosen.n > sizeof chosen.text) o.n += chosen.n - sizeof chosen.text;
    }
    if (o.n > size_t(last - first) || o.n > sizeof o.text) return {last, std::errc::value_too_large};
    std::memcpy(first, o.text, o.n);
    return {first + o.n, std::errc()};
}

template <class T>
std::from_chars_result Parse(const char* first, const char* last, T& value) {
    const auto invalid = std::from_chars_result{first, std::errc::invalid_argument};
    // strtod takes what from_chars refuses: leading blanks, a '+', hexadecimal after "0x".
    if (first == last || *first == '+' || *first == ' ' || (*first >= '\t' && *first <= '\r')) return invalid;
    std::string text(first, last);  // strtod needs the terminating zero the range lacks
    const size_t sign = text[0] == '-' ? 1 : 0;
    if (sign < text.size() && text[sign] == '-') return invalid;
    if (text.size() >= sign + 2 && text[sign] == '0' && (text[sign + 1] == 'x' || text[sign + 1] == 'X'))
        text.resize(sign + 1);  // the general format reads "0x1" as the 0 before the x
    if (sign < text.size() && std::strchr(" \t\n\v\f\r+", text[sign]) && text[sign] != '\0') return invalid;
    errno = 0;
    char* end = nullptr;
    const T v =
        std::is_same_v<T, float> ? T(std::strtof(text.c_str(), &end)) : T(std::strtod(text.c_str(), &end));
    if (end == text.c_str()) return invalid;
    const char* ptr = first + (end - text.c_str());
    // A subnormal result is a value; only one lost to zero or to infinity is out of range.
    if (errno == ERANGE && (v == 0 || std::isinf(v))) return {ptr, std::errc::result_out_of_range};
    value = v;
    return {ptr, std::errc()};
}

}  // namespace

std::to_chars_result ToChars(char* first, char* last, double value) {
    return Format(first, last, value, Mode::Plain);
}
std::to_chars_result ToChars(char* first, char* last, float value) {
    return Format(first, last, value, Mode::Plain);
}
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format) {
    return Format(first, last, value, ModeOf(format));
}
std::to_chars_result ToChars(char* first, char* last, float value, std::chars_format format) {
    return Format(first, last, value, ModeOf(format));
}
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    return Parse(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, float& value) {
    return Parse(first, last, value);
}

}  // namespace pf::fallback
