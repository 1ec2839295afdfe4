/*
 * Turns script text into a list of commands and refuses a bad line before anything runs.
 * ParseScript cuts a line into its name, its words and the text after the name, checks the word
 * count against kRules or the caller's extra commands, then checks the arguments of the built-in
 * ones. The parsed values are thrown away and only the text is kept, so the runner parses it again
 * and relies on that succeeding. ParseUntil serves both passes, which keeps them in agreement.
 * Parsing stops at the first error.
 */
#include "session/script.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/enums.h"
#include "platform/compat.h"
#include "platform/input.h"
#include "session/expr.h"
#include "session/widgets.h"

namespace sim {

namespace {

// The whole string must be the number: "10x" stops short of the end and is refused, as are an
// empty string and an overflowing value. `out` is written only on success.
bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Only a check, the value is not handed back. A NaN fails the range comparisons and is refused.
bool ParseFloat(const std::string& s, double lo, double hi) {
    double v = 0;
    auto [p, ec] = pf::FromChars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() && v >= lo && v <= hi;
}

// Both bounds are inclusive and count the words after the name.
struct Rule {
    const char* name;
    size_t minArgs, maxArgs;
};
// Stands for no practical upper limit, and also marks the commands whose words form a condition,
// which changes the message for a wrong count.
constexpr size_t kMany = 1000;
constexpr Rule kRules[] = {
    {"click", 1, 1}, {"expect", 1, kMany}, {"frames", 1, 1},    {"key", 1, 1},
    {"pick", 1, 1},  {"pointer", 2, 2},    {"prefs", 0, 0},     {"seconds", 1, 1},
    {"state", 0, 0}, {"stick", 2, 2},      {"until", 1, kMany},
};

// Cuts a comment: '#' outside double quotes.
void StripComment(std::string& line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // Inside quotes a backslash shields the next character, so \" does not end the string and
        // a '#' after it stays text.
        if (line[i] == '\\' && quoted) {
            ++i;
        } else if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == '#' && !quoted) {
            line.erase(i);
            return;
        }
    }
}

// The same blanks as the word splitting (isspace), so the text after a name starts right after the name.
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n\v\f");
    // Handles blank text first, since substr would throw if given npos as its start.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n\v\f") - b + 1);
}

}  // namespace

bool ReadScriptFile(const std::string& path, std::string& text, std::string& error) {
    // With an error code the test does not throw; a missing path simply is no folder and is
    // reported by the open below.
    std::error_code ec;
    // A folder opens as a stream on some systems and reads as nothing: an empty script that "ran".
    if (std::filesystem::is_directory(path, ec)) {
        error = Echo(path) + ": is a folder, not a script";
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = Echo(path) + ": cannot open the script: " + std::strerror(errno);
        return false;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    if (f.bad()) {
        error = Echo(path) + ": cannot read the script";
        return false;
    }
    text = ss.str();
    return true;
}

std::optional<UISTATE> StateFromName(std::string_view name) {
    for (const StateKind& k : kStateKinds)
        if (name == k.name) return k.state;
    return std::nullopt;
}

bool ParseUntil(const Command& c, UntilGoal& out, std::string& error) {
    // Clears what a reused goal held, so without a "within" the default bound applies.
    out = {};
    std::string body = c.rest;
    // A trailing "within N" bounds the wait.
    if (c.args.size() >= 3 && c.args[c.args.size() - 2] == "within") {
        // Three words are the least that can hold a goal, "within" and a count; "until within 5"
        // has two and is not read as bounded.
        if (!ParseInt(c.args.back(), 1, 1'000'000'000, out.within)) {
            error =
                "'within' needs a whole number of frames of at least 1, got '" + Echo(c.args.back()) + "'";
            return false;
        }
        // The last "within" is the bound's own word, as only the count follows it: "MENU within
        // 300" leaves "MENU".
        body = Trim(body.substr(0, body.rfind("within")));
    }
    // A single word without comparison signs can only be a state name; the rest goes to the
    // condition parser.
    if (body.find_first_of(" \t=!<>") == std::string::npos) {
        out.state = StateFromName(body);
        if (!out.state) {
            std::string names;
            for (const StateKind& k : kStateKinds) names += (names.empty() ? "" : ", ") + std::string(k.name);
            error = "'" + Echo(body) + "' is no screen state (" + names + ") and no condition";
            return false;
        }
        return true;
    }
    return ParseCondition(body, out.condition, error);
}

std::optional<Script> ParseScript(const std::string& text, const std::string& source, std::string& error,
                                  std::span<const ExtraCommand> extra) {
    Script script{source, {}};
    // Editors on some systems start a UTF-8 file with a byte-order mark; it is no part of the first command.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::istringstream in(text.substr(text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0));
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        // Every piece of the line in `what` is already cut short; this catches any control byte left.
        error = Echo(source) + ":" + std::to_string(lineNo) + ": " + Echo(what, std::string::npos);
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so messages match the line seen in
        // an editor.
        ++lineNo;
        StripComment(raw);
        std::istringstream words(raw);
        Command c{lineNo, {}, {}, {}};
        if (!(words >> c.name)) continue;
        for (std::string w; words >> w;) c.args.push_back(w);
        // Keeps the spacing inside quotes that splitting into words loses. The inner Trim puts the
        // name at position 0, so cutting its length leaves just the remainder.
        c.rest = Trim(Trim(raw).substr(c.name.size()));
        const Rule* rule = nullptr;
        for (const Rule& r : kRules)
            if (c.name == r.name) rule = &r;
        // Declared outside the loop because `rule` may point to it until the count check. Extra
        // commands are looked up only when no built-in matches, so they cannot replace one.
        Rule extraRule{};
        if (!rule)
            for (const ExtraCommand& e : extra)
                if (c.name == e.name) {
                    extraRule = {"", e.minArgs, e.maxArgs};
                    rule = &extraRule;
                }
        if (!rule) return fail("unknown command '" + Echo(c.name) + "'");
        if (c.args.size() < rule->minArgs || c.args.size() > rule->maxArgs) {
            if (rule->maxArgs == kMany) return fail("'" + Echo(c.name) + "' needs a condition");
            return fail("'" + Echo(c.name) + "' takes " + std::to_string(rule->minArgs) + " argument(s)");
        }
        long long n = 0;
        std::string why;
        // args[0] exists here and in the checks below because the word count has already been
        // tested.
        if (c.name == "frames" && !ParseInt(c.args[0], 0, 10'000'000, n))
            return fail("'frames' needs a whole number from 0 to 10000000, got '" + Echo(c.args[0]) + "'");
        if (c.name == "seconds" && !ParseFloat(c.args[0], 0, 100'000))
            return fail("'seconds' needs a number of seconds from 0 to 100000, got '" + Echo(c.args[0]) +
                        "'");
        if (c.name == "until") {
            UntilGoal goal;
            if (!ParseUntil(c, goal, why)) return fail("until: " + why);
        }
        if (c.name == "expect") {
            Condition e;
            if (!ParseCondition(c.rest, e, why)) return fail("expect: " + why);
        }
        if (c.name == "click") {
            // Only the path's form is checked; no game is needed to parse a script.
            WidgetPath w;
            if (!ParseWidgetPath(c.args[0], w, why)) return fail("click: " + why);
        }
        if (c.name == "pick" && c.args[0] != "boy" && c.args[0] != "girl")
            return fail("'pick' takes boy or girl, got '" + Echo(c.args[0]) + "'");
        if (c.name == "stick")
            for (const std::string& a : c.args)
                if (!ParseFloat(a, -1, 1))
                    return fail("'stick' needs two axes from -1 to 1, got '" + Echo(a) + "'");
        if (c.name == "pointer")
            for (const std::string& a : c.args)
                if (!ParseFloat(a, 0, 100'000))
                    return fail("'pointer' needs two pixel coordinates of at least 0, got '" + Echo(a) + "'");
        if (c.name == "key" && !pf::KeyFromName(c.args[0]))
            return fail("'key' does not know the key '" + Echo(c.args[0]) + "' (e.g. B, K, L, P, I, ESCAPE)");
        script.commands.push_back(std::move(c));
    }
    return script;
}

// Rebuilt from name and remaining text, so comments, blank lines and indentation are gone, and
// line numbers can differ when the result is parsed again.
std::string PrintScript(const Script& script) {
    std::string text;
    for (const Command& c : script.commands) {
        text += c.name;
        if (!c.rest.empty()) text += " " + c.rest;
        text += '\n';
    }
    return text;
}

}  // namespace sim
