#pragma once
// Programmer errors. `PF_ASSERT(condition, "what the caller got wrong")` stops the program with the file,
// line, condition and message in debug and sanitizer builds, and costs nothing in release builds. It guards
// the preconditions of public calls (a negative mass, an agent id from another world, a scene call with an
// object of another scene). Outside input (content, the preference store, scripts, options) never reaches an
// assert: it gets a clear error naming the file and field, or a sound default.
#include "platform/sanitizer.h"

#if !defined(NDEBUG) || PF_ADDRESS_SANITIZER
#define PF_ASSERTS 1
#else
#define PF_ASSERTS 0
#endif

namespace pf {

inline constexpr bool kAsserts = PF_ASSERTS;

// Called with the failed condition, the message, the file and the line; the default prints them to stderr
// and aborts. A replacement must not return either (throw or abort).
using AssertHandler = void (*)(const char* condition, const char* message, const char* file, int line);
// Installs `handler` (null: the default) and answers the one it replaces.
AssertHandler SetAssertHandler(AssertHandler handler);
[[noreturn]] void AssertFailed(const char* condition, const char* message, const char* file, int line);

}  // namespace pf

#if PF_ASSERTS
#define PF_ASSERT(condition, message) \
    ((condition) ? void(0) : ::pf::AssertFailed(#condition, message, __FILE__, __LINE__))
#else
// Not evaluated, but still compiled, so a condition cannot rot in release builds.
#define PF_ASSERT(condition, message) void(sizeof(!(condition)))
#endif
