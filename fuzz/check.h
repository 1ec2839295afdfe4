#pragma once
// A failed check in a fuzz target: the input broke a promise of the code under test. Aborting makes
// libFuzzer keep the input as a crash, with the reason on standard error.
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond, what)                                                               \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s: %s\n", __FILE__, __LINE__, #cond, \
                         std::string(what).c_str());                                         \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)
