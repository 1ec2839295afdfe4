#pragma once
// Scenario scripts: one command per line, parsed whole before the game starts so a bad script never runs
// half-way.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/enums.h"
#include "session/expr.h"

namespace sim {

struct Command {
    int line = 0;
    std::string name;               // "frames", "seconds", ...
    std::vector<std::string> args;  // words after the name
    std::string rest;               // the text after the name, trimmed (an expression with its quotes)
};

struct Script {
    std::string source;  // file name, for messages
    std::vector<Command> commands;
};

// A command that one driver adds to the language for its own runs (the window adds "screenshot PATH"). The
// parser checks only its number of words; the driver that named it carries it out.
struct ExtraCommand {
    std::string_view name;
    size_t minArgs = 0;
    size_t maxArgs = 0;
};

// Parses and checks every line; on failure answers nothing and sets `error` to "FILE:LINE: what is wrong".
// `extra` commands are accepted besides the built-in ones.
// The wait of an `until`: a screen state (reached with the input blocker down) or a condition.
struct UntilGoal {
    std::optional<UISTATE> state;
    Condition condition;  // when no state
    long long within = 3600;
};
bool ParseUntil(const Command& c, UntilGoal& out, std::string& error);
std::optional<UISTATE> StateFromName(std::string_view name);

// The script written back, one command a line; ParseScript reads it as the same commands.
std::string PrintScript(const Script& script);

// Reads a script file whole; false with `error` ("PATH: why") for a folder, a missing or unreadable file.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& error);

// A UTF-8 byte-order mark at the start of `text` is skipped.
std::optional<Script> ParseScript(const std::string& text, const std::string& source, std::string& error,
                                  std::span<const ExtraCommand> extra = {});

}  // namespace sim
