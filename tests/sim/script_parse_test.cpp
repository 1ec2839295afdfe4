// The scenario language's checks: a bad line is refused with its line number before anything runs.
#include <gtest/gtest.h>

#include "sim/script.h"

namespace {

// Feeds short scripts to sim::ParseScript as text under the made-up name "s.txt", so no file is
// read and no game session starts. One table pairs each script with the exact message expected, or
// with nullptr when it must parse. A second test looks at the refusal of an unknown widget. The
// last goes one step further and hands the parsed command to sim::ParseUntil, to check how the
// goal and its frame limit are read.
struct Case {
    const char* text;
    const char* error;  // nullptr when the script parses
};

// Blank lines count towards the number in a message: "\n\nexpect lives = 3\n" is reported at
// s.txt:3. Where an argument is out of range, the message quotes that argument, so "stick 2 0"
// names '2' and not the valid 0.
const Case kCases[] = {
    {"# comment only\n\n   \nframes 1 # trailing\n", nullptr},
    {"until MENU\nuntil WIN within 10\nuntil enemies.alive >= 3 within 600\n", nullptr},
    {"expect hud.level == \"LEVEL # 1\"\n", nullptr},  // '#' inside quotes is text
    {"click UIShop.boySkin[1]\nclick UIManager.tap\npick girl\nstick -1 0.5\nkey escape\npointer 540 960\n"
     "state\nprefs\n",
     nullptr},
    {"frames -1\n", "s.txt:1: 'frames' needs a whole number from 0 to 10000000, got '-1'"},
    {"frames 1\nseconds soon\n", "s.txt:2: 'seconds' needs a number of seconds from 0 to 100000, got 'soon'"},
    {"until\n", "s.txt:1: 'until' needs a condition"},
    {"until PAUSED\n",
     "s.txt:1: until: 'PAUSED' is no screen state (MENU, LEAVE, INGAME, SETTINGS, WIN, LOSE, SHOP, CHOOSECHARACTER) "
     "and no condition"},
    {"until MENU within 0\n", "s.txt:1: until: 'within' needs a whole number of frames of at least 1, got '0'"},
    {"\n\nexpect lives = 3\n", "s.txt:3: expect: expected == != < <= > or >= after 'lives'"},
    {"expect lives >= \"three\"\n", "s.txt:1: expect: only == and != compare with true, false or a string"},
    {"expect player == \"PLAYER_1\n", "s.txt:1: expect: unterminated string"},
    {"expect lives == three\n", "s.txt:1: expect: expected a number, true, false or a \"string\", got 'three'"},
    {"expect characters[x].anim == \"Run\"\n", "s.txt:1: expect: expected [index] in 'characters[x].anim'"},
    {"expect a. == 1\n", "s.txt:1: expect: expected a field name at ' == 1'"},
    {"expect lives == 3 4\n", "s.txt:1: expect: unexpected '4' after the value"},
    {"click UIShop.boySkin\n", "s.txt:1: click: 'UIShop.boySkin': UIShop.boySkin is a list: give an index, e.g. [0]"},
    {"click UIMenu.play[0]\n", "s.txt:1: click: 'UIMenu.play[0]': UIMenu.play is not a list: no index"},
    {"click UIShop.boySkin[one]\n", "s.txt:1: click: 'UIShop.boySkin[one]': expected FIELD[index]"},
    {"pick dog\n", "s.txt:1: 'pick' takes boy or girl, got 'dog'"},
    {"stick 2 0\n", "s.txt:1: 'stick' needs two axes from -1 to 1, got '2'"},
    {"stick 1\n", "s.txt:1: 'stick' takes 2 argument(s)"},
    {"pointer -5 10\n", "s.txt:1: 'pointer' needs two pixel coordinates of at least 0, got '-5'"},
    {"key HYPER\n", "s.txt:1: 'key' does not know the key 'HYPER' (e.g. B, K, L, P, I, ESCAPE)"},
    {"state now\n", "s.txt:1: 'state' takes 0 argument(s)"},
    {"jump 3\n", "s.txt:1: unknown command 'jump'"},
};

TEST(ScriptParseTest, RefusesABadLineNamingItsNumberAndTheFault) {
    for (const Case& c : kCases) {
        // Fresh for each case, so a message left by an earlier script cannot satisfy a later
        // comparison.
        std::string error;
        const auto script = sim::ParseScript(c.text, "s.txt", error);
        if (c.error) {
            EXPECT_FALSE(script) << c.text;
            // Compares the whole text, prefix and line number included, so rewording a parser
            // message means changing its row in the table too.
            EXPECT_EQ(error, c.error) << c.text;
        } else {
            EXPECT_TRUE(script) << c.text << ": " << error;
        }
    }
}

// Matches two fragments instead of the full message, so the list of known widgets can grow without
// breaking this test.
TEST(ScriptParseTest, AnUnknownWidgetListsTheKnownOnes) {
    std::string error;
    EXPECT_FALSE(sim::ParseScript("click UIMenu.quit\n", "s.txt", error));
    EXPECT_NE(error.find("s.txt:1: click: unknown widget 'UIMenu.quit' (known: "), std::string::npos) << error;
    EXPECT_NE(error.find("UIWin.cont"), std::string::npos) << error;
}

TEST(ScriptParseTest, UntilReadsAStateOrAConditionAndItsBound) {
    struct Until {
        const char* line;
        bool isState;
        // Frame limit expected in the goal; the rows without a "within" clause expect 3600.
        long long within;
    };
    // The last row has "within" inside its quoted string as well: that one is text, and the 5
    // after the closing quote is the bound.
    const Until cases[] = {
        {"until WIN", true, 3600},
        {"until CHOOSECHARACTER within 90", true, 90},
        {"until isGameplay == true", false, 3600},
        {"until hud.level == \"a within b\" within 5", false, 5},
    };
    for (const Until& u : cases) {
        std::string error;
        const auto script = sim::ParseScript(u.line, "s.txt", error);
        // Must stop the test on failure, since the script is dereferenced just below.
        ASSERT_TRUE(script) << u.line << ": " << error;
        sim::UntilGoal goal;
        ASSERT_TRUE(sim::ParseUntil(script->commands[0], goal, error)) << error;
        // The state is optional: set for a screen name such as WIN, empty when the line holds a
        // comparison.
        EXPECT_EQ(goal.state.has_value(), u.isState) << u.line;
        EXPECT_EQ(goal.within, u.within) << u.line;
    }
}

}  // namespace
