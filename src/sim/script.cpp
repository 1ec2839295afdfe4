/*
 * Turns scenario text into a list of commands, checking the whole of it before answering.
 * ParseScript takes a line through fixed steps: cut the comment, split into words, find a rule in
 * kRules or the caller's extra commands, then check the argument count and, for the built-in
 * commands, the value. The first bad line ends the parse with its number in the message.
 */
#include "sim/script.h"

#include <charconv>
#include <sstream>

namespace sim {

namespace {

// The whole string has to be the number, so "12x" and "+5" fail; `out` is set only on success.
bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Only checks the number; the command keeps its text. NaN fails too, since it compares false with
// both bounds.
bool ParseFloat(const std::string& s, double lo, double hi) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() && v >= lo && v <= hi;
}

struct Rule {
    const char* name;
    size_t minArgs, maxArgs;
};
// Later commands join this table as the game grows.
constexpr Rule kRules[] = {{"frames", 1, 1}, {"seconds", 1, 1}};

}  // namespace

std::optional<Script> ParseScript(const std::string& text, const std::string& source, std::string& error,
                                  std::span<const ExtraCommand> extra) {
    Script script{source, {}};
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = source + ":" + std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        // A # cuts the line wherever it stands, even inside a word.
        if (const size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        Command c{lineNo, {}, {}};
        if (!(words >> c.name)) continue;
        for (std::string w; words >> w;) c.args.push_back(w);
        const Rule* rule = nullptr;
        for (const Rule& r : kRules)
            if (c.name == r.name) rule = &r;
        // Declared outside the loop because `rule` may point to it until the argument count is
        // checked.
        Rule extraRule{};
        if (!rule)
            for (const ExtraCommand& e : extra)
                if (c.name == e.name) {
                    extraRule = {"", e.minArgs, e.maxArgs};
                    rule = &extraRule;
                }
        if (!rule) return fail("unknown command '" + c.name + "'");
        if (c.args.size() < rule->minArgs || c.args.size() > rule->maxArgs)
            return fail("'" + c.name + "' takes " + std::to_string(rule->minArgs) + " argument(s)");
        long long n = 0;
        if (c.name == "frames" && !ParseInt(c.args[0], 0, 10'000'000, n))
            return fail("'frames' needs a whole number from 0 to 10000000, got '" + c.args[0] + "'");
        if (c.name == "seconds" && !ParseFloat(c.args[0], 0, 100'000))
            return fail("'seconds' needs a number of seconds from 0 to 100000, got '" + c.args[0] + "'");
        script.commands.push_back(std::move(c));
    }
    return script;
}

}  // namespace sim
