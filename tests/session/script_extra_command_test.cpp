// Commands a driver adds to the scenario language (the window's "screenshot PATH").
#include <gtest/gtest.h>

#include <array>

#include "session/script.h"

namespace {

// The cases below hold the command to exactly one argument: a bare "screenshot" and one with two
// paths fail with the same message.
constexpr std::array<sim::ExtraCommand, 1> kWindow = {{{"screenshot", 1, 1}}};

struct Case {
    const char* text;
    // False calls ParseScript without the extra list, so text that parses in one row is an unknown
    // command in another.
    bool withExtra;
    const char* error;  // nullptr when the script parses
};

const Case kCases[] = {
    {"frames 2\nscreenshot out.png\n", true, nullptr},
    {"screenshot out.png\n", false, "s.txt:1: unknown command 'screenshot'"},
    {"frames 1\nscreenshot\n", true, "s.txt:2: 'screenshot' takes 1 argument(s)"},
    {"screenshot a.png b.png\n", true, "s.txt:1: 'screenshot' takes 1 argument(s)"},
    {"shot a.png\n", true, "s.txt:1: unknown command 'shot'"},
    // Built-in commands keep their own checks beside the extra ones.
    {"frames x\nscreenshot a.png\n", true,
     "s.txt:1: 'frames' needs a whole number from 0 to 10000000, got 'x'"},
};

TEST(ScriptExtraCommandTest, AcceptsExtraCommandsOnlyWhereNamedAndChecksTheirWords) {
    for (const Case& c : kCases) {
        // A fresh string for each row keeps one row's message from being compared with the next.
        std::string error;
        const auto script = c.withExtra ? sim::ParseScript(c.text, "s.txt", error, kWindow)
                                        : sim::ParseScript(c.text, "s.txt", error);
        if (c.error) {
            EXPECT_FALSE(script) << c.text;
            // The whole message is compared, file name and line included. Lines count from 1, so
            // "frames 1\nscreenshot\n" reports s.txt:2.
            EXPECT_EQ(error, c.error) << c.text;
        } else {
            ASSERT_TRUE(script) << c.text << ": " << error;
        }
    }
}

TEST(ScriptExtraCommandTest, KeepsTheExtraCommandWithItsArgumentsInOrder) {
    std::string error;
    const auto script =
        sim::ParseScript("frames 3\nscreenshot shots/a.png  # first\nseconds 1\n", "s.txt", error, kWindow);
    ASSERT_TRUE(script) << error;
    // The size is asserted before commands[1] is read. Three commands also show that the trailing
    // "# first" became neither a command nor an argument.
    ASSERT_EQ(script->commands.size(), 3u);
    EXPECT_EQ(script->commands[1].name, "screenshot");
    EXPECT_EQ(script->commands[1].line, 2);
    ASSERT_EQ(script->commands[1].args.size(), 1u);
    EXPECT_EQ(script->commands[1].args[0], "shots/a.png");
}

}  // namespace
