// The scenario language: a script taken prints back as text that parses as the same commands, each condition
// prints back as the same condition, and every number taken is inside its command's range.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "check.h"
#include "session/expr.h"
#include "session/script.h"

namespace {

// Feeds arbitrary bytes to the script parser and holds what it accepts to a round trip: parsed,
// printed, parsed again, then compared command by command. Conditions and numbers inside the
// commands are checked further through their own parsers. Both parses get this same table, so a
// screenshot command taken the first time is known the second time too.
constexpr sim::ExtraCommand kExtra[] = {{"screenshot", 1, 1}};

bool SameExpr(const sim::Expr& a, const sim::Expr& b) {
    // 0 and -0 compare equal, so the sign bit is compared as well: a -0 that came back as 0 fails
    // here.
    const bool sameNumber = a.number == b.number && std::signbit(a.number) == std::signbit(b.number);
    return a.path == b.path && a.pathText == b.pathText && a.op == b.op && a.kind == b.kind && sameNumber &&
           a.boolean == b.boolean && a.text == b.text;
}

void CheckExprRoundTrip(const sim::Expr& e) {
    const std::string printed = sim::PrintExpr(e);
    sim::Expr again;
    std::string error;
    FUZZ_CHECK(sim::ParseExpr(printed, again, error), printed + ": " + error);
    FUZZ_CHECK(SameExpr(e, again), printed + " parses as another condition");
    // Infinity equals itself and could pass the comparison above, so it needs a check of its own.
    FUZZ_CHECK(e.kind != sim::Expr::Kind::Number || std::isfinite(e.number), printed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto script = sim::ParseScript(text, "fuzz.txt", error, kExtra);
    if (!script) {
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        FUZZ_CHECK(error.rfind("fuzz.txt:", 0) == 0, "a refusal names the file and line: " + error);
        return 0;
    }
    const std::string printed = sim::PrintScript(*script);
    const auto again = sim::ParseScript(printed, "fuzz.txt", error, kExtra);
    FUZZ_CHECK(again, "the printed script is refused: " + error + "\n" + printed);
    // Must come before the loop, which indexes both lists by the first one's size.
    FUZZ_CHECK(again->commands.size() == script->commands.size(), printed);
    for (size_t i = 0; i < script->commands.size(); ++i) {
        const sim::Command& a = script->commands[i];
        const sim::Command& b = again->commands[i];
        FUZZ_CHECK(a.name == b.name && a.args == b.args && a.rest == b.rest,
                   "command " + a.name + " " + a.rest);
        FUZZ_CHECK(!a.name.empty() && a.name.find_first_of(" \t\r\n\v\f") == std::string::npos, a.name);
        if (a.name == "expect") {
            sim::Condition condition;
            // ParseScript has already accepted this command, so a condition refused here means the
            // two parsers disagree.
            FUZZ_CHECK(sim::ParseCondition(a.rest, condition, error), a.rest + ": " + error);
            for (const auto& all : condition.any)
                for (const sim::Expr& e : all) CheckExprRoundTrip(e);
        } else if (a.name == "until") {
            sim::UntilGoal goal;
            FUZZ_CHECK(sim::ParseUntil(a, goal, error), a.rest + ": " + error);
            FUZZ_CHECK(goal.within >= 1 && goal.within <= 1'000'000'000, a.rest);
            if (!goal.state)
                for (const auto& all : goal.condition.any)
                    for (const sim::Expr& e : all) CheckExprRoundTrip(e);
        } else if (a.name == "frames") {
            // An overflowing count saturates at the largest long long, so it fails the range check
            // instead of wrapping into it.
            const long long n = std::strtoll(a.args.at(0).c_str(), nullptr, 10);
            FUZZ_CHECK(n >= 0 && n <= 10'000'000, a.args[0]);
        } else if (a.name == "stick") {
            for (const std::string& w : a.args) {
                const double v = std::strtod(w.c_str(), nullptr);
                // Written so that NaN fails too, as both comparisons are false for it.
                FUZZ_CHECK(v >= -1 && v <= 1, w);
            }
        }
    }
    FUZZ_CHECK(sim::PrintScript(*again) == printed, printed);
    return 0;
}
