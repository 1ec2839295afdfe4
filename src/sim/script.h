#pragma once
// Scenario scripts: one command per line, parsed whole before the game starts so a bad script never runs
// half-way.
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Command {
    int line = 0;
    std::string name;               // "frames", "seconds", ...
    std::vector<std::string> args;  // words after the name
};

struct Script {
    std::string source;  // file name, for messages
    std::vector<Command> commands;
};

// Parses and checks every line; on failure answers nothing and sets `error` to "FILE:LINE: what is wrong".
std::optional<Script> ParseScript(const std::string& text, const std::string& source, std::string& error);

}  // namespace sim
