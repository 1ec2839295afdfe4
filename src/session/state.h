#pragma once
// The state line: what a script can read and expect of the running game, as one JSON object.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>

namespace sim {

class Session;

// Reads the game as it stands. `soundSeen` counts the mixer events already reported; the clips played since
// then go into "sound.played" and the count moves on.
nlohmann::json BuildState(Session& session, size_t& soundSeen);

}  // namespace sim
