// beamduo: the game in a desktop window.
#include <CLI/CLI.hpp>

#include "app/app.h"
#include "app/web/page.h"
#include "platform/log.h"
#include "session/about.h"

// Binds every command-line option to a field of one AppOptions, parses, and hands the filled
// object to RunApp, whose result becomes the exit code. The parser itself rejects bad ranges,
// unknown names and clashing options, so RunApp runs only after a successful parse. Registration
// order matters, because some options refer to others by name or pointer.
int main(int argc, char** argv) {
    CLI::App cli{
        "beamduo: the game in a window (F3 shows frame statistics, F4 the debug view, F11 toggles full "
        "screen)"};
    // The options hold references to these fields, so the object must stay in place until parsing
    // ends. Where capture_default_str is used, the help shows the value the field holds at
    // registration, and a default changed after that would not appear there.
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
    cli.add_option("--scene", o.scene,
                   "game (the real game), or a scene built in code: showcase, grid, empty")
        ->check(CLI::IsMember({"game", "showcase", "grid", "empty"}))
        ->capture_default_str();
    cli.add_option("--primitives", o.primitives, "primitives in the grid scene")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    cli.add_option("--render-scale", o.renderScale, "draw at this fraction of the window's resolution")
        ->check(CLI::Range(0.1f, 1.f))
        ->capture_default_str();
    cli.add_option(
           "--samples", o.samples,
           "samples a pixel for smooth edges (multisampling), 0 for none (default: 2, dropped to none "
           "while frames cannot keep up with 60 a second)")
        ->check(CLI::Range(0, 16));
    cli.add_option("--max-fps", o.maxFps, "frame-rate ceiling; 0 for none (default: the game's target, 60)")
        ->check(CLI::Range(0, 1000));
    cli.add_flag(
        "--report-fps", o.reportFps,
        "when a script or replay ends, print the frame-rate meter's last reading (F3's) on standard error");
    cli.add_option("--report-frames", o.reportFrames,
                   "with --report-fps, also print the mean frame rate over the last N frames drawn")
        ->check(CLI::Range(1, app::kMostReportedFrames))
        ->capture_default_str();
    // The runner's own options, with its meanings, so a script runs here as it does headless.
    sim::AddRunOptions(cli, o.run);
    // Looks the option up by name and throws if it is not registered, so this must stay after
    // AddRunOptions.
    cli.get_option("--prefs")->description(
        "preference store file (default: the player's own when playing, one that lives only in the run for a "
        "script or the autoplay)");
    // The pointer lets later options require or exclude this one: --levels 5 without --autoplay is
    // a usage error.
    auto* autoplayFlag = cli.add_flag("--autoplay", o.autoplay,
                                      "watch the autoplay player play; any key or click hands control back");
    cli.add_option("--levels", o.play.levels, "levels the autoplay plays before handing control back")
        ->check(CLI::Range(1, 1'000'000))
        ->capture_default_str()
        ->needs(autoplayFlag);
    cli.add_option("--from-level", o.play.fromLevel, "the stored level to start from (set before start-up)")
        ->check(CLI::Range(1, 1'000'000))
        ->needs(autoplayFlag);
    cli.add_flag("--json", o.play.json, "the autoplay's levels as JSON objects")->needs(autoplayFlag);
    // The membership check runs before the callback, so at() sees only known names. Without the
    // option the callback does not run and the skill keeps its default.
    cli.add_option_function<std::string>(
           "--skill", [&](const std::string& name) { o.play.skill = autoplay::kSkillNames.at(name); },
           "who the autoplay plays as: expert (the default), casual or novice")
        ->check(CLI::IsMember(autoplay::kSkillNames))
        ->needs(autoplayFlag);
    // The exclusions work both ways, whichever option is typed first. The names given as strings
    // must already be registered.
    cli.add_option("--replay", o.replayPath, "show a recorded game again (see --record), then exit")
        ->check(CLI::ExistingFile)
        ->excludes("--script")
        ->excludes("--record")
        ->excludes(autoplayFlag);
    cli.add_flag("--overlay", o.overlay, "start with the frame statistics shown");
    // The leading ! makes the flag store false, so giving --no-sound clears the field and leaving
    // it out keeps the default.
    cli.add_flag("!--no-sound", o.sound, "play no sound");
    cli.add_flag(
        "--debug-keys", o.debugKeys,
        "let the debug keys through: K wins the level, P and I dress both in skin 1 or 0, L arms both "
        "with weapon 2");
    cli.set_version_flag("--version", [] { return sim::VersionText("beamduo"); });
    cli.footer(sim::ControlsText());
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version requests also arrive as ParseError; exit prints their text and returns
        // 0. Real errors have their own nonzero codes, such as 105 for --width 100, and all become
        // kExitUsage.
        const int rc = cli.exit(e);
        return rc == 0 ? 0 : app::kExitUsage;
    }
    // Before anything else can log: the store's own warnings come first.
    if (o.run.log) pf::Log::SetEnabled(true);
    const int rc = app::RunApp(o);
    app::page::Ended(rc);  // a page says why the game is not there
    return rc;
}
