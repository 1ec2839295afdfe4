#pragma once
// The state line: what a script can read and expect of the running game, as one JSON object.
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace sim {

class Session;

// Reads the game as it stands. `soundSeen` counts the mixer events already reported; the clips played since
// then go into "sound.played" and the count moves on. With `only` set (a top-level key such as "enemies"),
// that key is built as the whole line has it and the costlier other parts are left out: a condition on one
// field, checked every frame of an `until`, reads the game without building all of it.
nlohmann::json BuildState(Session& session, size_t& soundSeen, std::string_view only = {});

}  // namespace sim
