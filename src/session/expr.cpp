/*
 * Turns condition text into comparisons, evaluates a comparison on a JSON state and writes it back
 * as text. ParseCondition cuts its text at the joining words and gives each piece to ParseExpr,
 * which runs the path, operator and value parsers in that order. These share one index: each
 * starts where the last stopped and leaves it behind what it read. Evaluate finds the value
 * through Lookup and compares it by the kind the parser recorded. The printers undo the parsers,
 * so a change to the syntax has to be made on both sides.
 */
#include "session/expr.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/compat.h"

namespace sim {

namespace {

// The cast matters because std::isalnum is undefined for a negative char, which bytes above 127
// can be.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

void SkipSpace(std::string_view s, size_t& i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
}

// Alternates between two states: a name is due, or a '.' or '[' may follow. `characters[0].anim`
// gives "characters", 0, "anim". In the second state another character ends the path and is left
// for ParseOp.
bool ParsePath(std::string_view s, size_t& i, Expr& out, std::string& error) {
    const size_t start = i;
    bool expectName = true;
    while (i < s.size()) {
        if (expectName) {
            const size_t b = i;
            while (i < s.size() && IsNameChar(s[i])) ++i;
            // No name characters where a name is due: `a..b` fails at the second dot and `[0]` at
            // its bracket, so a path has to begin with a name.
            if (i == b) {
                error = "expected a field name at '" + Echo(s.substr(b)) + "'";
                return false;
            }
            out.path.emplace_back(std::string(s.substr(b, i - b)));
            expectName = false;
        } else if (s[i] == '.') {
            ++i;
            expectName = true;
        } else if (s[i] == '[') {
            ++i;
            size_t index = 0;
            // Reading into a size_t refuses a minus sign, an empty `[]` and a number too large for
            // the type. The end of the text is tested before *p is read.
            auto [p, ec] = std::from_chars(s.data() + i, s.data() + s.size(), index);
            if (ec != std::errc() || p == s.data() + s.size() || *p != ']') {
                // For the message only: widens the quoted piece to the next blank or operator
                // character, so `a[x]==1` is reported as `a[x]`.
                size_t end = i;
                while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end])) &&
                       std::string_view("=!<>").find(s[end]) == std::string_view::npos)
                    ++end;
                error = "expected [index] in '" + Echo(s.substr(start, end - start)) + "'";
                return false;
            }
            out.path.emplace_back(index);
            // Steps past the ']'. No name is due now, so `a[0][1]` continues with the next
            // bracket.
            i = size_t(p - s.data()) + 1;
        } else {
            break;
        }
    }
    // Still waiting for a name at the end of the text: either there was none at all, or the path
    // stopped after a dot.
    if (expectName) {
        error = out.path.empty() ? "expected a field path" : "a field path cannot end with '.'";
        return false;
    }
    out.pathText = std::string(s.substr(start, i - start));
    return true;
}

bool ParseOp(std::string_view s, size_t& i, Expr::Op& op) {
    // The two-character operators come first. With "<" ahead of "<=", `a <= 3` would match "<" and
    // leave "= 3" to be read as the value.
    static constexpr std::pair<std::string_view, Expr::Op> kOps[] = {
        {"==", Expr::Op::Eq}, {"!=", Expr::Op::Ne}, {"<=", Expr::Op::Le},
        {">=", Expr::Op::Ge}, {"<", Expr::Op::Lt},  {">", Expr::Op::Gt},
    };
    for (const auto& [text, value] : kOps)
        if (s.substr(i, text.size()) == text) {
            op = value;
            i += text.size();
            return true;
        }
    return false;
}

// Appends to `out.text`, so it relies on ParseExpr having cleared `out`.
bool ParseValue(std::string_view s, size_t& i, Expr& out, std::string& error) {
    if (i >= s.size()) {
        error = "expected a value after the comparison";
        return false;
    }
    if (s[i] == '"') {
        ++i;
        out.kind = Expr::Kind::String;
        while (i < s.size() && s[i] != '"') {
            // A backslash makes the next character literal, whatever it is: `\"` gives a quote and
            // `\n` gives the letter n.
            if (s[i] == '\\' && i + 1 < s.size()) ++i;
            out.text += s[i++];
        }
        if (i >= s.size()) {
            error = "unterminated string";
            return false;
        }
        ++i;
        return true;
    }
    // An unquoted value runs to the next blank, so `3x` is one word and is refused as a whole.
    size_t b = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    const std::string_view word = s.substr(b, i - b);
    if (word == "true" || word == "false") {
        out.kind = Expr::Kind::Bool;
        out.boolean = word == "true";
        return true;
    }
    double v = 0;
    auto [p, ec] = pf::FromChars(word.data(), word.data() + word.size(), v);
    // The number has to use up the whole word and be finite, which keeps infinities and NaN out of
    // the comparisons.
    if (ec != std::errc() || p != word.data() + word.size() || !std::isfinite(v)) {
        error = "expected a number, true, false or a \"string\", got '" + Echo(word) + "'";
        return false;
    }
    out.kind = Expr::Kind::Number;
    out.number = v;
    return true;
}

template <class T>
bool Compare(Expr::Op op, const T& a, const T& b) {
    switch (op) {
        case Expr::Op::Eq:
            return a == b;
        case Expr::Op::Ne:
            return a != b;
        case Expr::Op::Lt:
            return a < b;
        case Expr::Op::Le:
            return a <= b;
        case Expr::Op::Gt:
            return a > b;
        case Expr::Op::Ge:
            return a >= b;
    }
    return false;
}

}  // namespace

bool ParseExpr(std::string_view text, Expr& out, std::string& error) {
    // The path and string parsers append, so leftovers of an earlier parse must go first. After a
    // failure `out` may be partly filled.
    out = {};
    size_t i = 0;
    SkipSpace(text, i);
    if (!ParsePath(text, i, out, error)) return false;
    SkipSpace(text, i);
    if (!ParseOp(text, i, out.op)) {
        error = "expected == != < <= > or >= after '" + Echo(out.pathText) + "'";
        return false;
    }
    SkipSpace(text, i);
    if (!ParseValue(text, i, out, error)) return false;
    SkipSpace(text, i);
    if (i != text.size()) {
        error = "unexpected '" + Echo(text.substr(i)) + "' after the value";
        return false;
    }
    // Ordering is refused here, at parse time, so Evaluate can pass any operator on to Compare.
    if (out.kind != Expr::Kind::Number && out.op != Expr::Op::Eq && out.op != Expr::Op::Ne) {
        error = "only == and != compare with true, false or a string";
        return false;
    }
    return true;
}

namespace {
// Whether `word` stands at `i` as a word of its own: blanks before it and blanks or the end after it.
bool WordAt(std::string_view text, size_t i, std::string_view word) {
    // When the substring matches, `end` cannot lie beyond the text, so text[end] is read only
    // inside it; `i > 0` guards text[i - 1] in the same way.
    const size_t end = i + word.size();
    return i > 0 && text.substr(i, word.size()) == word &&
           std::isspace(static_cast<unsigned char>(text[i - 1])) &&
           (end == text.size() || std::isspace(static_cast<unsigned char>(text[end])));
}
}  // namespace

bool ParseCondition(std::string_view text, Condition& out, std::string& error) {
    out = {};
    // One group must exist before the first comparison is stored, since part() appends to the last
    // group. `a == 1 and b == 2 or c == 3` becomes {a, b}, {c}.
    out.any.emplace_back();
    size_t start = 0;
    bool quoted = false;
    // Parses the piece from `start` up to `end`. An empty piece, as after a trailing "and", fails
    // in ParseExpr.
    auto part = [&](size_t end) {
        Expr e;
        if (!ParseExpr(text.substr(start, end - start), e, error)) return false;
        out.any.back().push_back(std::move(e));
        return true;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the escaped character, so a `\"` inside a string does not end the quoted stretch.
        if (quoted && text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && (WordAt(text, i, "and") || WordAt(text, i, "or"))) {
            if (!part(i)) return false;
            const bool alternative = text[i] == 'o';
            // Continues behind the word, two letters for "or" and three for "and". A new group is
            // opened only after the left side went into the old one.
            start = i + (alternative ? 2 : 3);
            if (alternative) out.any.emplace_back();
        }
    }
    return part(text.size());
}

std::string PrintCondition(const Condition& c) {
    std::string text;
    for (size_t g = 0; g < c.any.size(); ++g)
        for (size_t k = 0; k < c.any[g].size(); ++k)
            text += (g == 0 && k == 0 ? "" : k == 0 ? " or " : " and ") + PrintExpr(c.any[g][k]);
    return text;
}

std::string PrintExpr(const Expr& e) {
    // Indexed by the value of Expr::Op, so the order must be that of the enum, which is not the
    // order of the table in ParseOp.
    static constexpr const char* kOps[] = {"==", "!=", "<", "<=", ">", ">="};
    std::string text = e.pathText + " " + kOps[size_t(e.op)] + " ";
    switch (e.kind) {
        case Expr::Kind::Number: {
            // Seventeen digits read back as the same double.
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.17g", e.number);
            text += buf;
            break;
        }
        case Expr::Kind::Bool:
            text += e.boolean ? "true" : "false";
            break;
        case Expr::Kind::String:
            text += '"';
            for (char c : e.text) {
                // Escapes just the two characters that ParseValue could not otherwise read back
                // from inside a string.
                if (c == '"' || c == '\\') text += '\\';
                text += c;
            }
            text += '"';
            break;
    }
    return text;
}

std::optional<nlohmann::json> Lookup(const nlohmann::json& state, const Expr& e) {
    // Walks by pointer inside `state` and copies just the value it ends on.
    const nlohmann::json* at = &state;
    for (size_t k = 0; k < e.path.size(); ++k) {
        const auto& seg = e.path[k];
        if (const std::string* name = std::get_if<std::string>(&seg)) {
            // Arrays have no named fields, so "length" on one is free to mean its length.
            if (at->is_array() && *name == "length" && k + 1 == e.path.size())
                return nlohmann::json(at->size());
            if (!at->is_object()) return std::nullopt;
            auto it = at->find(*name);
            if (it == at->end()) return std::nullopt;
            at = &*it;
        } else {
            const size_t index = std::get<size_t>(seg);
            // An index on something other than an array, or one at or past its size, leads nowhere
            // rather than failing.
            if (!at->is_array() || index >= at->size()) return std::nullopt;
            at = &(*at)[index];
        }
    }
    return *at;
}

bool Evaluate(const Expr& e, const nlohmann::json& state, std::string& actual) {
    const std::optional<nlohmann::json> v = Lookup(state, e);
    // A missing value makes the comparison false for every operator, `!=` included.
    if (!v) {
        actual = "missing";
        return false;
    }
    actual = v->dump();
    switch (e.kind) {
        case Expr::Kind::Number:
            // The kind is tested before the value is fetched, so a mismatch is false even for
            // `!=`. Integers are compared as doubles, which are exact up to 2^53.
            return v->is_number() && Compare(e.op, v->get<double>(), e.number);
        case Expr::Kind::Bool:
            return v->is_boolean() && Compare(e.op, v->get<bool>(), e.boolean);
        case Expr::Kind::String:
            return v->is_string() && Compare(e.op, v->get_ref<const std::string&>(), e.text);
    }
    return false;
}

}  // namespace sim
