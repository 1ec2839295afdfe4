/*
 * Passes a failed assertion to the installed handler, if one is set, then prints it to stderr and
 * aborts.
 */
#include "platform/assert.h"

#include <cstdio>
#include <cstdlib>

namespace pf {

namespace {
AssertHandler gHandler = nullptr;
}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
    AssertHandler old = gHandler;
    gHandler = handler;
    return old;
}

void AssertFailed(const char* condition, const char* message, const char* file, int line) {
    if (gHandler) gHandler(condition, message, file, line);
    // Also reached if the handler returns, which keeps the [[noreturn]] promise.
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, message, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace pf
