// beamduo: the game in a desktop window.
#include <CLI/CLI.hpp>

#include "app/app.h"

int main(int argc, char** argv) {
    CLI::App cli{"beamduo: the game in a window (F3 shows frame statistics, F11 toggles full screen)"};
    app::AppOptions o;
    cli.add_option("--width", o.window.width, "window width in screen units")
        ->check(CLI::Range(180, 8192))
        ->capture_default_str();
    cli.add_option("--height", o.window.height, "window height in screen units")
        ->check(CLI::Range(320, 8192))
        ->capture_default_str();
    cli.add_flag("--fullscreen", o.window.fullscreen, "fill the screen");
    cli.add_option("--script", o.scriptPath, "run a scenario script in the window, then exit")
        ->check(CLI::ExistingFile);
    cli.add_option("--scene", o.scene, "scene built in code: showcase, grid or empty")
        ->check(CLI::IsMember({"showcase", "grid", "empty"}))
        ->capture_default_str();
    cli.add_option("--primitives", o.primitives, "primitives in the grid scene")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    cli.add_option("--seed", o.seed, "seed of all randomness")->capture_default_str();
    cli.add_option("--fps", o.fps, "simulated frames per second of a script run")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    cli.add_option("--max-fps", o.maxFps, "frame-rate ceiling; 0 for none (default: the game's target, 60)")
        ->check(CLI::Range(0, 1000));
    cli.add_option("--max-frames", o.maxFrames, "hard bound on frames a script runs; exceeding it is an error")
        ->check(CLI::Range(1LL, 1'000'000'000LL));
    cli.add_flag("--overlay", o.overlay, "start with the frame statistics shown");
    cli.add_flag("!--no-sound", o.sound, "play no sound");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = cli.exit(e);
        return rc == 0 ? 0 : app::kExitUsage;
    }
    return app::RunApp(o);
}
