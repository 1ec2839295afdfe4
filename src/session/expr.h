#pragma once
// Conditions on the state line: "PATH OP VALUE", e.g. `enemies.alive >= 3`, `screens.Win == true`,
// `characters[0].anim == "Run"`. PATH is dotted, with [i] for array elements and a last `.length` for an
// array's length (`sound.played.length == 0`); OP one of == != < <= > >=;
// VALUE a number, true/false, or a double-quoted string (\" and \\ inside). Numbers compare with every OP,
// true/false and strings only with == and !=.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/echo.h"

namespace sim {

struct Expr {
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
    enum class Kind { Number, Bool, String };
    std::vector<std::variant<std::string, size_t>> path;  // field names and array indices
    std::string pathText;
    Op op = Op::Eq;
    Kind kind = Kind::Number;
    double number = 0;
    bool boolean = false;
    std::string text;
};

// Parses the whole of `text`; false with `error` saying what is wrong.
bool ParseExpr(std::string_view text, Expr& out, std::string& error);

// Comparisons joined by the words "and" and "or" (outside quotes), "and" binding closer: `enemies.alive >= 2
// and hud.popups.length == 0`, `grabbed == "PLAYER_1" and hud.hint == "A" or grabbed == "PLAYER_2" and
// hud.hint == "B"`. A single comparison is a condition of one.
struct Condition {
    std::vector<std::vector<Expr>> any;  // holds when every comparison of one of these holds
};
bool ParseCondition(std::string_view text, Condition& out, std::string& error);
// The condition written back as text that ParseCondition reads as the same condition.
std::string PrintCondition(const Condition& c);
// The condition written back as text that ParseExpr reads as the same condition.
std::string PrintExpr(const Expr& e);

// The value at the path, or nothing when the path leads nowhere.
std::optional<nlohmann::json> Lookup(const nlohmann::json& state, const Expr& e);

// A piece of a script line as messages show it (pf::Echo, the one way untrusted bytes are printed).
using pf::Echo;
using pf::kEchoLimit;

// Whether the condition holds on `state`. `actual` gets the value found, as JSON ("missing" when the path
// leads nowhere). A value of another kind than the expected one never holds.
bool Evaluate(const Expr& e, const nlohmann::json& state, std::string& actual);

}  // namespace sim
