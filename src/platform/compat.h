#pragma once
// What the standard library of every target the game builds for does not all have: the coroutine names, and
// text conversion of floating-point numbers. The browser build's library (libc++ 13) has only
// <experimental/coroutine> and integer to_chars/from_chars; elsewhere these are the standard's own.
//
//   pf::coro::coroutine_handle<>, pf::coro::suspend_always, ...      the coroutine names
//   pf::ToChars(first, last, value[, format])                         as std::to_chars, shortest round trip
//   pf::FromChars(first, last, value)                                 as std::from_chars, general format
//
// The fallbacks in pf::fallback are built everywhere, so the desktop tests hold them to the standard's.
#include <charconv>
#include <system_error>
#include <type_traits>

#if __has_include(<coroutine>)
#include <coroutine>
namespace pf {
namespace coro = std;
}
#else
#include <experimental/coroutine>
namespace pf {
namespace coro = std::experimental;
}
#endif

namespace pf {

namespace fallback {
// Shortest text that reads back as the same value, as std::to_chars writes it: without a format the shorter
// of fixed and scientific (fixed on a tie); general as printf's %g with that many digits; or the one asked.
std::to_chars_result ToChars(char* first, char* last, double value);
std::to_chars_result ToChars(char* first, char* last, float value);
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format);
std::to_chars_result ToChars(char* first, char* last, float value, std::chars_format format);
// The general format: an optional '-', decimal digits with an optional point and exponent, inf, infinity,
// nan, nan(...); no leading blank, '+' or hexadecimal. A value that overflows or underflows to zero is
// out of range and leaves `value` as it was.
std::from_chars_result FromChars(const char* first, const char* last, double& value);
std::from_chars_result FromChars(const char* first, const char* last, float& value);
}  // namespace fallback

#if defined(__cpp_lib_to_chars)
inline constexpr bool kStandardFloatChars = true;
#else
inline constexpr bool kStandardFloatChars = false;
#endif

template <class T>
std::to_chars_result ToChars(char* first, char* last, T value) {
    if constexpr (std::is_floating_point_v<T> && !kStandardFloatChars)
        return fallback::ToChars(first, last, value);
    else
        return std::to_chars(first, last, value);
}

template <class T>
std::to_chars_result ToChars(char* first, char* last, T value, std::chars_format format) {
    static_assert(std::is_floating_point_v<T>);
    if constexpr (!kStandardFloatChars)
        return fallback::ToChars(first, last, value, format);
    else
        return std::to_chars(first, last, value, format);
}

template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
    if constexpr (std::is_floating_point_v<T> && !kStandardFloatChars)
        return fallback::FromChars(first, last, value);
    else
        return std::from_chars(first, last, value);
}

}  // namespace pf
