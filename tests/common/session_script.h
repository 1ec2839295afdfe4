#pragma once
// Booting the real game for a test and running script text on it, as the runner does.
#include <cstdlib>
#include <ostream>
#include <string>

#include "session/script.h"
#include "session/session.h"

namespace test {

// Run options on the content the tests are given (BEAMDUO_ASSETS), everything else at its default.
inline sim::RunOptions RunOptionsForTests() {
    sim::RunOptions options;
    if (const char* assets = std::getenv("BEAMDUO_ASSETS")) options.assetsDir = assets;
    return options;
}

// Parses `text` as the script `source` and runs it on `session`: the runner's status (2 for a script that
// does not parse, its error on `err`).
inline int RunScriptText(sim::Session& session, const std::string& text, const std::string& source,
                         std::ostream& out, std::ostream& err) {
    std::string error;
    auto script = sim::ParseScript(text, source, error);
    if (!script) {
        err << error;
        return 2;
    }
    return sim::RunScript(session, *script, {}, out, err);
}

}  // namespace test
