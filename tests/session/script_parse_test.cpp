// The scenario language's checks: a bad line is refused with its line number before anything runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

#include "session/expr.h"
#include "session/script.h"

namespace {

// One script and the exact message it must be refused with; the message includes the line number.
struct Case {
    const char* text;
    const char* error;  // nullptr when the script parses
};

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
     "s.txt:1: until: 'PAUSED' is no screen state (MENU, LEAVE, INGAME, SETTINGS, WIN, LOSE, SHOP, "
     "CHOOSECHARACTER) "
     "and no condition"},
    {"until MENU within 0\n",
     "s.txt:1: until: 'within' needs a whole number of frames of at least 1, got '0'"},
    {"\n\nexpect lives = 3\n", "s.txt:3: expect: expected == != < <= > or >= after 'lives'"},
    {"expect lives >= \"three\"\n", "s.txt:1: expect: only == and != compare with true, false or a string"},
    {"expect player == \"PLAYER_1\n", "s.txt:1: expect: unterminated string"},
    {"expect lives == three\n",
     "s.txt:1: expect: expected a number, true, false or a \"string\", got 'three'"},
    {"expect characters[x].anim == \"Run\"\n", "s.txt:1: expect: expected [index] in 'characters[x].anim'"},
    {"expect a. == 1\n", "s.txt:1: expect: expected a field name at ' == 1'"},
    {"expect lives == 3 4\n", "s.txt:1: expect: unexpected '4' after the value"},
    {"click UIShop.boySkin\n",
     "s.txt:1: click: 'UIShop.boySkin': UIShop.boySkin is a list: give an index, e.g. [0]"},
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
        std::string error;
        const auto script = sim::ParseScript(c.text, "s.txt", error);
        if (c.error) {
            EXPECT_FALSE(script) << c.text;
            EXPECT_EQ(error, c.error) << c.text;
        } else {
            EXPECT_TRUE(script) << c.text << ": " << error;
        }
    }
}

TEST(ScriptParseTest, AnUnknownWidgetListsTheKnownOnes) {
    std::string error;
    EXPECT_FALSE(sim::ParseScript("click UIMenu.quit\n", "s.txt", error));
    // Only the start of the message is fixed here, since the list that follows changes as widgets
    // are added. One name from another screen is then looked for as a sample of the list.
    EXPECT_NE(error.find("s.txt:1: click: unknown widget 'UIMenu.quit' (known: "), std::string::npos)
        << error;
    EXPECT_NE(error.find("UIWin.cont"), std::string::npos) << error;
}

TEST(ScriptParseTest, UntilReadsAStateOrAConditionAndItsBound) {
    // One 'until' line, whether it waits for a screen state or for a condition, and the bound in
    // frames.
    struct Until {
        const char* line;
        bool isState;
        long long within;
    };
    // Without 'within' the bound is 3600 frames. In the last case the first 'within' stands inside
    // a quoted string and belongs to the text, so the bound must be the 5 at the end.
    const Until cases[] = {
        {"until WIN", true, 3600},
        {"until CHOOSECHARACTER within 90", true, 90},
        {"until isGameplay == true", false, 3600},
        {"until hud.level == \"a within b\" within 5", false, 5},
    };
    for (const Until& u : cases) {
        std::string error;
        const auto script = sim::ParseScript(u.line, "s.txt", error);
        ASSERT_TRUE(script) << u.line << ": " << error;
        sim::UntilGoal goal;
        // ParseScript has already accepted the line; ParseUntil reads the goal and its bound out
        // of the parsed command.
        ASSERT_TRUE(sim::ParseUntil(script->commands[0], goal, error)) << error;
        // The state is optional and is set when the goal is a screen state. A condition leaves it
        // empty.
        EXPECT_EQ(goal.state.has_value(), u.isState) << u.line;
        EXPECT_EQ(goal.within, u.within) << u.line;
    }
}

// Blanks other than spaces and tabs (a vertical tab, a form feed) before a command: its text is still
// what follows its name. They once cut the name's last letters into the condition.
TEST(ScriptParseTest, AnyBlankBeforeACommandLeavesItsTextWhole) {
    for (const char* blank : {"\v", "\f", " \v\t", "\f\f"}) {
        std::string error;
        const auto script = sim::ParseScript(std::string(blank) + "expect lives == 3\n", "s.txt", error);
        ASSERT_TRUE(script) << error;
        // The text after the command name has to be the same for each kind of blank, with nothing
        // of 'expect' left at its front.
        EXPECT_EQ(script->commands[0].rest, "lives == 3");
    }
}

// Every scenario prints back as a script of the same commands, and each condition as the same condition.
TEST(ScriptParseTest, APrintedScriptParsesAsTheSameCommands) {
    // The scenarios lie beside the asset folder: 'x/assets' leads to 'x/tests/scenarios'. The path
    // must not end in a slash, because parent_path of 'x/assets/' is 'x/assets'.
    const std::filesystem::path folder =
        std::filesystem::path(BEAMDUO_ASSET_DIR).parent_path() / "tests" / "scenarios";
    // The runner plays the scenarios and takes its "autoplay on|off" there besides the built-in commands.
    constexpr sim::ExtraCommand kRunner{"autoplay", 1, 1};
    // The span points at kRunner without copying it. Both parses need it, as the printed script
    // may contain 'autoplay' again.
    const std::span<const sim::ExtraCommand> runner(&kRunner, 1);
    int scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".txt") continue;
        ++scripts;
        std::ifstream in(entry.path(), std::ios::binary);
        // With round brackets in place of the braces, this line would declare a function. The
        // second iterator, built from nothing, marks the end of the input.
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string error;
        const auto script = sim::ParseScript(text, "s.txt", error, runner);
        ASSERT_TRUE(script) << entry.path() << ": " << error;
        const std::string printed = sim::PrintScript(*script);
        const auto again = sim::ParseScript(printed, "s.txt", error, runner);
        ASSERT_TRUE(again) << error << "\n" << printed;
        // The loop below indexes both lists, so a lost or added command must end the test here.
        ASSERT_EQ(again->commands.size(), script->commands.size());
        // Names and arguments are compared but line numbers are not: a scenario's comments and
        // blank lines need not survive the printing, so commands may move to other lines.
        for (size_t i = 0; i < script->commands.size(); ++i) {
            EXPECT_EQ(again->commands[i].name, script->commands[i].name);
            EXPECT_EQ(again->commands[i].args, script->commands[i].args);
        }
    }
    // With a wrong or empty folder the loop would have nothing to compare and the test would pass.
    // At least four scenarios must have been read.
    EXPECT_GT(scripts, 3);
}

TEST(ScriptParseTest, APrintedConditionParsesAsTheSameCondition) {
    for (const char* text :
         {"money == 1180", "characters[1].anim == \"Run\"", "a.b[0].c != \"q\\\"uote\\\\\"", "t >= 0.1",
          "x < -1e-300", "y > 123456789.123456789", "on == false", "z <= -0"}) {
        sim::Expr e, again;
        std::string error;
        ASSERT_TRUE(sim::ParseExpr(text, e, error)) << text << ": " << error;
        const std::string printed = sim::PrintExpr(e);
        ASSERT_TRUE(sim::ParseExpr(printed, again, error)) << printed << ": " << error;
        EXPECT_EQ(again.path, e.path) << printed;
        EXPECT_EQ(again.op, e.op) << printed;
        EXPECT_EQ(again.kind, e.kind) << printed;
        // Compared exactly and not within a tolerance, since printing must lose nothing. The sign
        // of the '-0' case is not covered, because -0 and 0 compare equal.
        EXPECT_EQ(again.number, e.number) << printed;
        EXPECT_EQ(again.boolean, e.boolean) << printed;
        EXPECT_EQ(again.text, e.text) << printed;
    }
}

}  // namespace
