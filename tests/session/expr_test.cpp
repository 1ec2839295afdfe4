// Conditions on the state line, as `until` and `expect` evaluate them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "session/expr.h"

namespace {

// The one state line that the rows of kCases are evaluated against. It holds a string, a bool, an
// integer, a fraction, a nested object, arrays and a null, so paths can end on a value of each
// kind or run out on the way. "characters" has two entries, which makes index 2 the first one past
// the end.
const nlohmann::json kState = nlohmann::json::parse(R"({
    "state": "MENU", "blocker": false, "lives": 3, "maxLength": 10.5,
    "screens": {"Win": true},
    "characters": [{"anim": "Run", "position": [1, 0, -2]}, {"anim": "Idle"}],
    "sound": {"played": ["Coin", "Coin"]},
    "shop": null
})");

// One row: a condition, whether it holds on kState, and the text Evaluate must report for the
// value it found.
struct Case {
    const char* expr;
    bool holds;
    // Compared as text in JSON form, so a string keeps its quotes, as in "\"MENU\"", while a path
    // without a value reports the bare word missing.
    const char* actual;
};

// A mismatch in kind makes even != false: lives is the number 3, so lives != "3" does not hold
// although the two differ.
const Case kCases[] = {
    {"lives == 3", true, "3"},
    {"lives != 3", false, "3"},
    {"lives < 4", true, "3"},
    {"lives <= 2", false, "3"},
    {"lives > 2.5", true, "3"},
    {"lives >= 3", true, "3"},
    {"maxLength == 10.5", true, "10.5"},
    {"blocker == false", true, "false"},
    {"screens.Win == true", true, "true"},
    {"screens.Win != true", false, "true"},
    {"state == \"MENU\"", true, "\"MENU\""},
    {"state != \"MENU\"", false, "\"MENU\""},
    {"characters[0].anim == \"Run\"", true, "\"Run\""},
    {"characters[1].anim == \"Run\"", false, "\"Idle\""},
    {"characters[0].position[2] < -1", true, "-2"},
    {"sound.played.length == 2", true, "2"},
    {"sound.played[1] == \"Coin\"", true, "\"Coin\""},
    // A path that leads nowhere, or a value of another kind, never holds.
    {"characters[2].anim == \"Run\"", false, "missing"},
    {"screens.Lose == false", false, "missing"},
    {"shop.buyBoy.shown == false", false, "missing"},
    {"lives == true", false, "3"},
    {"state == 0", false, "\"MENU\""},
    {"lives != \"3\"", false, "3"},
};

TEST(ExprTest, ComparesTheFieldAtThePathAndReportsWhatItFound) {
    for (const Case& c : kCases) {
        sim::Expr e;
        std::string error, actual;
        // Fatal on failure, since evaluating an expression that did not parse would say nothing
        // about the row.
        ASSERT_TRUE(sim::ParseExpr(c.expr, e, error)) << c.expr << ": " << error;
        EXPECT_EQ(sim::Evaluate(e, kState, actual), c.holds) << c.expr;
        // Checked for rows that do not hold as well, because the found value is what explains a
        // failed condition.
        EXPECT_EQ(actual, c.actual) << c.expr;
    }
}

TEST(ExprTest, ReadsSpacesAndEscapesAsWritten) {
    const nlohmann::json state = {{"text", "say \"hi\" \\ bye"}, {"n", 1}};
    sim::Expr e;
    std::string error, actual;
    ASSERT_TRUE(sim::ParseExpr(R"(text == "say \"hi\" \\ bye")", e, error)) << error;
    EXPECT_TRUE(sim::Evaluate(e, state, actual)) << actual;
    // No spaces around the operator: the path must end where >= begins. The same e is parsed into
    // again, so nothing of the first condition may remain in it.
    ASSERT_TRUE(sim::ParseExpr("n>=1", e, error)) << error;
    EXPECT_TRUE(sim::Evaluate(e, state, actual));
    EXPECT_EQ(e.pathText, "n");
}

// A condition of comparisons joined by "and" and "or": its parts, in order, as written, "|" between the
// alternatives; an "and" or "or" inside a string or a name is no joint; a joint with nothing on one side is
// refused.
TEST(ConditionTest, SplitsAtTheWordsAndAndOrOutsideQuotes) {
    struct Case {
        const char* text;
        // The comparisons as PrintExpr gives them, with "|" wherever a new alternative begins.
        std::vector<std::string> parts;  // empty: refused
    } cases[] = {
        {"lives == 3", {"lives == 3"}},
        {"a == 1 or b == 2 and c == 3", {"a == 1", "|", "b == 2", "c == 3"}},
        {"a == 1 and b == 2 or c == \"or\"", {"a == 1", "b == 2", "|", "c == \"or\""}},
        {"color == 1 or order == 2", {"color == 1", "|", "order == 2"}},
        {"a == 1 or", {}},
        {"a == 1 or and b == 2", {}},
        {"lives == 3 and state == \"MENU\"", {"lives == 3", "state == \"MENU\""}},
        {"a == 1 and b == 2 and c == 3", {"a == 1", "b == 2", "c == 3"}},
        {"hint == \"cats and dogs\" and n == 1", {"hint == \"cats and dogs\"", "n == 1"}},
        {"hint == \"say \\\" and \\\"\" and n == 1", {"hint == \"say \\\" and \\\"\"", "n == 1"}},
        {"band == 1 and android == 2", {"band == 1", "android == 2"}},
        {"lives == 3 and", {}},
        {"and lives == 3", {}},
        {"lives == 3 and and n == 1", {}},
    };
    for (const Case& c : cases) {
        sim::Condition condition;
        std::string error;
        const bool parsed = sim::ParseCondition(c.text, condition, error);
        // An empty parts list stands for a refusal, so this one check covers both outcomes.
        ASSERT_EQ(parsed, !c.parts.empty()) << c.text << ": " << error;
        if (!parsed) continue;
        std::vector<std::string> printed;
        // The outer list holds the alternatives and each inner one the comparisons joined by
        // "and", which binds tighter: a == 1 or b == 2 and c == 3 gives {a == 1} and {b == 2, c ==
        // 3}.
        for (const auto& all : condition.any) {
            if (!printed.empty()) printed.push_back("|");
            for (const sim::Expr& e : all) printed.push_back(sim::PrintExpr(e));
        }
        EXPECT_EQ(printed, c.parts) << c.text;
        sim::Condition again;
        // Printing and parsing again must reach the same text, so a printed condition can be read
        // back without loss.
        ASSERT_TRUE(sim::ParseCondition(sim::PrintCondition(condition), again, error)) << error;
        EXPECT_EQ(sim::PrintCondition(again), sim::PrintCondition(condition)) << c.text;
    }
}

TEST(EchoTest, EscapesControlBytesAndKeepsTwoHundredCharactersOfText) {
    // 250 characters in 500 bytes. The cut counts characters, so the expected text keeps 400
    // bytes, which is 200 whole characters, before the dots.
    std::string e250;
    for (int i = 0; i < 250; ++i) e250 += "\xC3\xA9";  // é, two bytes, one character
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"plain words", "plain words"},
        {"tab\there", "tab\\x09here"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x1b[2Jclear", "\\x1B[2Jclear"},
        {"del\x7f", "del\\x7F"},
        {"c1 \xC2\x9B"
         "31m",
         "c1 \\xC2\\x9B31m"},  // the one-byte CSI of some terminals
        {"\xC2\xA0nbsp stays", "\xC2\xA0nbsp stays"},
        {std::string(200, 'a'), std::string(200, 'a')},
        {std::string(201, 'a'), std::string(200, 'a') + "..."},
        {e250, e250.substr(0, 400) + "..."},
    };
    for (const Case& c : cases) EXPECT_EQ(sim::Echo(c.text), c.shown) << c.text.substr(0, 40);
}

}  // namespace
