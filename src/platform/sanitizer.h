#pragma once
// Whether this build runs under AddressSanitizer (g++ says so by a macro, clang by a feature test). Its
// allocator has to see every block, so the engine's pools stand aside there and a use after free is still
// caught. The macro is for `#if`, the constant for code.
#if defined(__SANITIZE_ADDRESS__)
#define PF_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PF_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef PF_ADDRESS_SANITIZER
#define PF_ADDRESS_SANITIZER 0
#endif

namespace pf {
inline constexpr bool kAddressSanitizer = PF_ADDRESS_SANITIZER;
}  // namespace pf
