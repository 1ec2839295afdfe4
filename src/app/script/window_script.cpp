/*
 * Runs a parsed script against a scene built in code, reaching the window only through the two
 * ScriptWindow callbacks. A command either becomes a number of frames, which are then stepped one
 * by one, or is carried out at once as a screenshot between frames. The first problem ends the run
 * with a message naming the script's source and line.
 */
#include "app/script/window_script.h"

#include <array>
#include <cmath>
#include <iostream>

#include "app/app.h"
#include "autoplay/autoplay.h"

namespace app {

namespace {

constexpr std::array<sim::ExtraCommand, 3> kWindowCommands = {
    {{"screenshot", 1, 1}, autoplay::ScriptAutoplay::kExtra, {"debug", 1, 1}}};

}  // namespace

std::span<const sim::ExtraCommand> WindowCommands() {
    return kWindowCommands;
}

int RunSceneScript(const sim::Script& script, int fps, long long maxFrames, const ScriptWindow& window) {
    long long frames = 0;
    for (const sim::Command& c : script.commands) {
        long long n = 0;
        std::string error;
        if (c.name == "frames") {
            n = std::stoll(c.args[0]);
        } else if (c.name == "seconds") {
            // Rounds to the nearest whole frame, halves away from zero: 0.25 seconds at 30 fps is
            // 7.5, so 8 frames.
            n = std::llround(std::stod(c.args[0]) * fps);
        } else if (c.name == "screenshot") {
            if (!window.screenshot(c.args[0], error)) {
                std::cerr << script.source << ":" << c.line << ": " << error << "\n";
                return kExitFailure;
            }
            continue;
        } else {
            std::cerr << script.source << ":" << c.line << ": '" << c.name
                      << "' needs the game (--scene game)\n";
            return kExitFailure;
        }
        for (long long i = 0; i < n; ++i) {
            // The count runs over the whole script, not one command: with a limit of 100, frame
            // 101 is refused before it is stepped.
            if (++frames > maxFrames) {
                std::cerr << script.source << ":" << c.line << ": more than --max-frames " << maxFrames
                          << " frames\n";
                return kExitFailure;
            }
            if (!window.frame(1.f / float(fps))) {
                std::cerr << script.source << ":" << c.line
                          << ": the window closed before the script ended\n";
                return kExitFailure;
            }
        }
    }
    std::cout << "ran " << frames << " frames\n";
    return kExitOk;
}

}  // namespace app
