#pragma once
// The one way the game prints bytes it did not write itself (a script line, a replay's words, a content
// file's keys and values): control bytes (C0, DEL and C1) written as \xNN, so a file cannot move the
// terminal's cursor or colour it, and at most `limit` characters, then "...". Other bytes pass as they are.
#include <cstddef>
#include <string>
#include <string_view>

namespace pf {

inline constexpr size_t kEchoLimit = 200;
std::string Echo(std::string_view text, size_t limit = kEchoLimit);

}  // namespace pf
