// The browser build's text conversions of floating-point numbers (pf::fallback) against the standard
// library's, which the desktop build has: the same text, the same end and error, the same value read back.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/compat.h"

namespace {

// The overload that takes no format is not in this table, because it picks between fixed and
// scientific by itself. ExpectSameText calls it separately.
constexpr std::chars_format kFormats[] = {std::chars_format::general, std::chars_format::fixed,
                                          std::chars_format::scientific};

// Both widths share this list. Each literal is rounded to T first, so T(0.1) is a different number
// as a float than as a double, with different shortest digits.
template <class T>
std::vector<T> Values() {
    using L = std::numeric_limits<T>;
    std::vector<T> v = {T(0),
                        -T(0),
                        T(1),
                        T(-1),
                        T(0.1),
                        T(0.5),
                        T(1) / T(3),
                        T(2) / T(3),
                        T(100),
                        T(1e5),
                        T(123456),
                        T(1e-4),
                        T(1e-5),
                        T(0.0001234),
                        T(1e15),
                        T(1e16),
                        T(1e20),
                        T(-2.5e-7),
                        T(3.14159265358979),
                        T(9.999999),
                        T(16777216),
                        T(0.3),
                        L::max(),
                        L::min(),
                        L::denorm_min(),
                        L::lowest(),
                        L::epsilon(),
                        L::infinity(),
                        -L::infinity(),
                        L::quiet_NaN(),
                        -L::quiet_NaN()};
    // Below a power of two the next value is half as far away as the one above, so the range of
    // digits that still reads back is lopsided.
    for (int e = -40; e <= 40; ++e) v.push_back(std::ldexp(T(1), e));  // powers of two: uneven neighbours
    // A spread of bit patterns from a fixed generator: every exponent, mantissas of every length.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    // The generator starts from a constant, so a failing value turns up again on the next run.
    for (int i = 0; i < 8000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        // bit_cast needs equal sizes, so a float takes the upper half of the state. The patterns
        // may also be NaNs or infinities.
        if constexpr (sizeof(T) == 8)
            v.push_back(std::bit_cast<T>(x));
        else
            v.push_back(std::bit_cast<T>(uint32_t(x >> 32)));
    }
    return v;
}

// A failed ASSERT returns from this helper only, so the calling loop goes on to the next value.
template <class T>
void ExpectSameText(T value) {
    for (std::chars_format f : kFormats) {
        // The longest fixed texts fit in 512 characters: the smallest double has 323 zeros after
        // the point before its first digit.
        char want[512], got[512];
        const auto w = std::to_chars(want, want + sizeof want, value, f);
        const auto g = pf::fallback::ToChars(got, got + sizeof got, value, f);
        ASSERT_EQ(w.ec, g.ec) << value;
        // to_chars writes no terminator, so the returned pointers mark where each text ends.
        ASSERT_EQ(std::string(want, w.ptr), std::string(got, g.ptr)) << "format " << int(f);
    }
    char want[512], got[512];
    // This overload takes the shorter form, and fixed on a tie: 1e5 gives "1e+05", five characters
    // against six for "100000".
    const auto w = std::to_chars(want, want + sizeof want, value);
    const auto g = pf::fallback::ToChars(got, got + sizeof got, value);
    ASSERT_EQ(std::string(want, w.ptr), std::string(got, g.ptr));
}

TEST(Compat, DoublesWriteAsTheStandardWritesThem) {
    for (double v : Values<double>()) ExpectSameText(v);
}

TEST(Compat, FloatsWriteAsTheStandardWritesThem) {
    for (float v : Values<float>()) ExpectSameText(v);
}

TEST(Compat, ATooSmallBufferIsRefusedAsTheStandardRefusesIt) {
    char want[4], got[4];
    // Each of these needs more than four characters, "0.125" being the shortest with five. The
    // buffer's contents are not compared, as they are unspecified after this error.
    for (double v : {123456.0, 0.125, 1e-300}) {
        const auto w = std::to_chars(want, want + sizeof want, v);
        const auto g = pf::fallback::ToChars(got, got + sizeof got, v);
        EXPECT_EQ(w.ec, g.ec) << v;
        EXPECT_EQ(w.ptr - want, g.ptr - got) << v;
    }
}

template <class T>
void ExpectSameReading(const std::string& text) {
    // Both start at 42, so where the standard leaves its value alone on an error, the fallback has
    // to do the same.
    T want = T(42), got = T(42);
    const auto w = std::from_chars(text.data(), text.data() + text.size(), want);
    const auto g = pf::fallback::FromChars(text.data(), text.data() + text.size(), got);
    EXPECT_EQ(w.ec, g.ec) << '"' << text << '"';
    // The end pointer shows how much was taken: "1.5x" stops before the x, and "1e+" stops after
    // the 1 because its exponent has no digits.
    EXPECT_EQ(w.ptr - text.data(), g.ptr - text.data()) << '"' << text << '"';
    // A NaN equals nothing, itself included, and its payload may differ, so only the sign is
    // compared. Other values are compared by bytes, which tells -0 from 0.
    if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got) && std::signbit(want) == std::signbit(got)) << '"' << text << '"';
    else
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << '"' << text << "\": " << want << " vs " << got;
}

TEST(Compat, TextReadsAsTheStandardReadsIt) {
    const std::string cases[] = {
        "0",
        "-0",
        "1",
        "-1",
        "0.5",
        ".5",
        "5.",
        "-.5e3",
        "1e10",
        "1E10",
        "1e-5",
        "123.456e-2",
        "1e",
        "1e+",
        "1e-",
        "1.5x",
        "1,5",
        "007",
        "00.1",
        "1e-400",
        "-1e-400",
        "1e400",
        "1e-310",
        "4.9e-324",
        "2e-324",
        "1e-38",
        "1e-46",
        "3.4028235e38",
        "3.5e38",
        "1.7976931348623159e308",
        "inf",
        "-inf",
        "INF",
        "infinity",
        "infinit",
        "nan",
        "-nan",
        "NaN",
        "nan(123)",
        "nan(",
        "0x10",
        "-0x1p3",
        "x",
        "",
        "-",
        "+1",
        " 1",
        "\t1",
        "--1",
        "-+1",
        "- 1",
        ".",
        "e5",
        "0.1000000000000000055511151231257827",
        "179769313486231570000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000",
    };
    // Reading each text at both widths also tries limits that only float has: 3.5e38 is an
    // ordinary double but overflows a float.
    for (const std::string& text : cases) {
        ExpectSameReading<double>(text);
        ExpectSameReading<float>(text);
    }
}

TEST(Compat, WhatIsWrittenReadsBackToTheSameValue) {
    for (double v : Values<double>()) {
        // Infinities and NaNs are left out, since a NaN's text does not carry all of its bits.
        if (!std::isfinite(v)) continue;
        char text[512];
        const auto w = pf::fallback::ToChars(text, text + sizeof text, v);
        double back = 0;
        const auto r = pf::fallback::FromChars(text, w.ptr, back);
        ASSERT_EQ(r.ec, std::errc()) << std::string(text, w.ptr);
        // Comparing bits rather than values makes -0 come back as -0.
        ASSERT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v)) << std::string(text, w.ptr);
    }
}

}  // namespace
