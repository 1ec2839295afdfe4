#pragma once
// The one way a test skips: this machine lacks a capability the test needs (a display, a sound device),
// named, with the reason after it. ctest counts a test as skipped only when its output carries these words
// (CMakeLists.txt); any other skip, and every test of a suite whose set-up failed (which gtest reports as
// skipped), is a failure.
#include <gtest/gtest.h>

#define BEAMDUO_SKIP_WITHOUT(capability) GTEST_SKIP() << "this machine has no " << (capability) << ": "
