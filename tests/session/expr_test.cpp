// Conditions on the state line, as `until` and `expect` evaluate them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "session/expr.h"

namespace {

// Holds a string, booleans, an integer, a fraction, objects, arrays and a null, so the rows below
// can meet each kind of value. Changing a value here changes what those rows expect.
const nlohmann::json kState = nlohmann::json::parse(R"({
    "state": "MENU", "blocker": false, "lives": 3, "maxLength": 10.5,
    "screens": {"Win": true},
    "characters": [{"anim": "Run", "position": [1, 0, -2]}, {"anim": "Idle"}],
    "sound": {"played": ["Coin", "Coin"]},
    "shop": null
})");

struct Case {
    const char* expr;
    bool holds;
    // The found value as JSON text, so a string keeps its quotes, or the bare word missing when
    // the path finds nothing. It is filled whether or not the condition holds.
    const char* actual;
};

// characters[0].position[2] takes the third entry of [1, 0, -2], and -2 < -1 holds. A mismatch of
// kinds makes even != false: 3 and "3" differ, yet lives != "3" does not hold.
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
        // A row that does not parse ends the test, since e would have nothing to evaluate; a wrong
        // result below lets the remaining rows run.
        ASSERT_TRUE(sim::ParseExpr(c.expr, e, error)) << c.expr << ": " << error;
        EXPECT_EQ(sim::Evaluate(e, kState, actual), c.holds) << c.expr;
        EXPECT_EQ(actual, c.actual) << c.expr;
    }
}

TEST(ExprTest, ReadsSpacesAndEscapesAsWritten) {
    const nlohmann::json state = {{"text", "say \"hi\" \\ bye"}, {"n", 1}};
    sim::Expr e;
    std::string error, actual;
    ASSERT_TRUE(sim::ParseExpr(R"(text == "say \"hi\" \\ bye")", e, error)) << error;
    EXPECT_TRUE(sim::Evaluate(e, state, actual)) << actual;
    // Without spaces the path has to end at the operator. The same e is parsed into again, so
    // pathText must be n with nothing left of text.
    ASSERT_TRUE(sim::ParseExpr("n>=1", e, error)) << error;
    EXPECT_TRUE(sim::Evaluate(e, state, actual));
    EXPECT_EQ(e.pathText, "n");
}

TEST(EchoTest, EscapesControlBytesAndKeepsTwoHundredCharactersOfText) {
    // These 250 characters take 500 bytes. The cut after 200 characters falls at byte 400, so a
    // limit counted in bytes would show half as much.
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
