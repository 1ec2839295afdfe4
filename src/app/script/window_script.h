#pragma once
// The window's side of scripts: its words added to the scenario language, and scripts in the scenes built
// in code. A script in the real game runs through the session's runner (App::RunGameScript).
#include <functional>
#include <span>
#include <string>

#include "session/script.h"

namespace app {

// "screenshot PATH"; "autoplay on|off" puts the autoplay player at the controls while the script's frames
// run; "debug on|off" shows the debug view as F4 does.
std::span<const sim::ExtraCommand> WindowCommands();

// What a script needs of the window: one simulated frame stepped, drawn and shown (false once the window is
// closed), and the frame as it stands written to a PNG.
struct ScriptWindow {
    std::function<bool(float dt)> frame;
    std::function<bool(const std::string& path, std::string& error)> screenshot;
};

// A script in a scene built in code: only frames, seconds and screenshot mean anything there. Answers the
// program's exit code; messages go to standard error.
int RunSceneScript(const sim::Script& script, int fps, long long maxFrames, const ScriptWindow& window);

}  // namespace app
