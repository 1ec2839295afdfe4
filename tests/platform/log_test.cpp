/*
 * Checks that log lines go to two independent places: a capture list, which gets them even while
 * writing is off, and standard error.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pf {
namespace {

TEST(Log, CaptureSeesEveryLevelEvenWhileWritingIsOff) {
    // The flag is shared by the whole process, so it is saved here and put back for the tests that
    // follow.
    const bool wasEnabled = Log::Enabled();
    Log::SetEnabled(false);
    std::vector<std::string> lines;
    Log::SetCapture(&lines);
    testing::internal::CaptureStderr();
    Log::Info("one");
    Log::Warning("two");
    Log::Error("three");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Log::SetCapture(nullptr);
    Log::Error("not captured");
    EXPECT_EQ(lines, (std::vector<std::string>{"info: one", "warning: two", "error: three"}));
    Log::SetEnabled(wasEnabled);
}

TEST(Log, EnabledWritesPrefixedLinesToStderr) {
    const bool wasEnabled = Log::Enabled();
    Log::SetEnabled(true);
    testing::internal::CaptureStderr();
    Log::Warning("missing Prefabs/VFX/Boom");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: missing Prefabs/VFX/Boom\n");
    Log::SetEnabled(wasEnabled);
}

}  // namespace
}  // namespace pf
