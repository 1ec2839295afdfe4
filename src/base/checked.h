#pragma once
// Saturating int arithmetic for money, earnings, level numbers and prices: a stored value may be anything a
// device kept, and a sum past the int range must stop at its end instead of wrapping to the other sign.
// Every operation answers the exact result clamped to [INT_MIN, INT_MAX].
#include <climits>
#include <cstdint>

namespace Checked {

// `value` clamped to the int range.
constexpr int Saturate(int64_t value) {
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}
// Two ints always add, subtract and multiply exactly in 64 bits.
constexpr int Add(int a, int b) {
    return Saturate(int64_t(a) + int64_t(b));
}
constexpr int Sub(int a, int b) {
    return Saturate(int64_t(a) - int64_t(b));
}
constexpr int Mul(int a, int b) {
    return Saturate(int64_t(a) * int64_t(b));
}
// `value` clamped to [lo, hi]; lo <= hi.
constexpr int Clamp(int value, int lo, int hi) {
    return value < lo ? lo : value > hi ? hi : value;
}
// A price that rises by `step` per item already bought: never below `base`, never past INT_MAX, whatever
// count a device stored. [Limit: base >= 0, step >= 0]
constexpr int RisingPrice(int base, int step, int bought) {
    return Add(base, Mul(step, bought < 0 ? 0 : bought));
}

}  // namespace Checked
