#pragma once
// The desktop front end: the window, the frame loop around the engine, drawing, input, sound, pause, scripts.
#include <cstdint>
#include <string>

#include "app/window/window.h"
#include "autoplay/autoplay.h"
#include "session/session.h"

namespace app {

struct AppOptions {
    WindowOptions window;
    std::string scriptPath;  // a scenario script to run, then exit; empty to play until closed
    std::string replayPath;  // a recorded game to show again, then exit
    std::string scene =
        "game";           // "game" (the real game), or a scene built in code: "showcase", "grid", "empty"
    int primitives = 60;  // size of the "grid" scene
    // The runner's options (seed, preferences, assets, simulated fps, frame bound, trace, log), shared with
    // beamduo-sim. An empty preference path means the player's own store in the user's data folder when
    // playing, and one that lives only in the run for a script.
    sim::RunOptions run;
    // Render resolution against the window's, (0, 1]; the game's own resolution requests change it too.
    float renderScale = 1;
    // Multisampling: samples a pixel of the drawn frame (0 or 1: none); -1 for 2 until frames take longer
    // than a 60 Hz frame for two seconds running, then none (a software renderer pays for every sample).
    int samples = -1;
    int maxFps = -1;         // frame-rate ceiling; -1 follows the game's target (60 by default), 0 none
    bool overlay = false;    // start with the debug overlay shown
    bool sound = true;       // play through the sound device (else the silent recording mixer)
    bool reportFps = false;  // print the frame-rate meter's last reading when a script or replay ends
    int reportFrames = 600;  // and the mean rate over this many last frames (at most kMostReportedFrames)
    bool debugKeys = false;  // K, L, P and I reach the game (they win a level, give skins and a weapon)

    bool autoplay = false;  // the autoplay player plays (`play.levels` levels) until a key or a click
    autoplay::AutoplayOptions play;
};

// The most frames --report-frames can span (the frame-rate meter keeps this many frames' ends).
constexpr int kMostReportedFrames = 1023;

// Exit codes of the program.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;    // a script step failed (the runner's status), or the window was closed
constexpr int kExitUsage = 2;      // bad options or script (the runner's status)
constexpr int kExitNoDisplay = 3;  // no window or OpenGL 3.3 context could be made

// Runs the front end until the window closes, the game quits or the script ends; answers an exit code.
// Messages go to standard error.
int RunApp(const AppOptions& options);

}  // namespace app
