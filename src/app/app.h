#pragma once
// The desktop front end: the window, the frame loop around the engine, drawing, input, pause, scripts.
#include <cstdint>
#include <string>

#include "app/window.h"

namespace app {

struct AppOptions {
    WindowOptions window;
    std::string scriptPath;         // a scenario script to run, then exit; empty to play until closed
    std::string scene = "showcase";  // scene built in code: "showcase", "grid" or "empty"
    int primitives = 60;             // size of the "grid" scene
    uint64_t seed = 1;               // seed of all randomness
    int fps = 60;                    // simulated frames per second of a script run [Limit: 1..1000]
    int maxFps = -1;                 // frame-rate ceiling; -1 follows the game's target (60 by default), 0 none
    bool overlay = false;            // start with the debug overlay shown
    bool sound = true;               // play through the sound device (else the silent recording mixer)
    long long maxFrames = 10'000'000;  // bound on the frames a script may run
};

// Exit codes of the program.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;    // a script step failed, or the window closed before the script ended
constexpr int kExitUsage = 2;      // bad options or script
constexpr int kExitNoDisplay = 3;  // no window or OpenGL 3.3 context could be made

// Runs the front end until the window closes, the game quits or the script ends; answers an exit code.
// Messages go to standard error.
int RunApp(const AppOptions& options);

}  // namespace app
