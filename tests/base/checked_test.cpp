/*
 * Checks int arithmetic that clamps at the ends of the range instead of wrapping. Both tests walk
 * a table of rows, and a scoped trace prints the operands so that a failure names its row.
 */
#include "base/checked.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// INT_MIN * -1 is 2147483648, one past INT_MAX, so it clamps, while INT_MAX + INT_MIN fits and
// must come out as exactly -1.
TEST(CheckedTest, SumsDifferencesAndProductsStopAtTheEndsOfTheIntRange) {
    struct Case {
        char op;
        int a, b, expected;
    } cases[] = {
        {'+', 2147483640, 10, INT_MAX},  // a tampered fortune plus a lost level's payout
        {'+', INT_MAX, 1, INT_MAX},     {'+', INT_MAX, INT_MAX, INT_MAX},
        {'+', INT_MIN, -1, INT_MIN},    {'+', 100, 120, 220},
        {'+', INT_MAX, INT_MIN, -1},    {'-', INT_MIN, 1, INT_MIN},
        {'-', 0, INT_MIN, INT_MAX},     {'-', 6000, 6000, 0},
        {'*', 500, 5000000, INT_MAX},   {'*', -500, 5000000, INT_MIN},
        {'*', INT_MIN, -1, INT_MAX},    {'*', 400, 3, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + c.op + " " + std::to_string(c.b));
        const int got = c.op == '+'   ? Checked::Add(c.a, c.b)
                        : c.op == '-' ? Checked::Sub(c.a, c.b)
                                      : Checked::Mul(c.a, c.b);
        EXPECT_EQ(got, c.expected);
    }
}

// The sum can overflow when the product does not: 500 x 4294967 is 2147483500, which fits, but
// adding 6000 passes INT_MAX. The row 6000 + 400 x 5368694 gives 2147483600, 47 short of the end,
// and must stay exact.
TEST(CheckedTest, ARisingPriceNeverFallsBelowItsBaseNorWraps) {
    struct Case {
        int base, step, bought, expected;
    } cases[] = {
        {15000, 500, 0, 15000},         {15000, 500, 2, 16000},
        {15000, 500, 5000000, INT_MAX}, {15000, 500, INT_MAX, INT_MAX},
        {6000, 400, -1, 6000},          {6000, 400, INT_MIN, 6000},
        {6000, 500, 4294967, INT_MAX},  {6000, 400, 5368694, 2147483600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.base) + " + " + std::to_string(c.step) + " x " +
                     std::to_string(c.bought));
        EXPECT_EQ(Checked::RisingPrice(c.base, c.step, c.bought), c.expected);
    }
}

}  // namespace
