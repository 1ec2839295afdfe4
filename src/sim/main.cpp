// beamduo-sim: runs the game headless on the simulated clock, driven by a scenario script.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "autoplay/autoplay.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/sanitizer.h"
#include "session/about.h"
#include "session/invariants.h"
#include "session/replay.h"
#include "session/script.h"
#include "session/session.h"

namespace {
// What the player would be told about their saved game (moved aside, saves failing), on standard error.
void Tell(sim::Session& session) {
    for (const sim::Session::Notice& n : session.TakeNotices())
        std::cerr << "beamduo-sim: " << n.headline << ": " << n.text << "\n";
}

// Once the run is over and its files and the store are closed, the process leaves without taking the game
// apart object by object (a twentieth of a boot's time): the system takes the memory back at once. Nothing is
// left to persist by then; a store's saves are committed as they are made, so this is no weaker than an
// orderly exit. A sanitizer build tears down in order, so its checks see every block freed; so does the
// runner for node, whose runtime flushes its streams only on an orderly exit.
int Leave(int status) {
#if defined(__EMSCRIPTEN__)
    return status;
#endif
    if constexpr (pf::kAddressSanitizer) return status;
    pf::Prefs::Use(nullptr);  // the last save, and the file closed
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

// The run's files closed: a write that failed on the way (a full disk), or a save of the store that
// failed, makes the run fail, naming the file, whatever the script did.
int Finished(sim::Session& session, int status) {
    std::string error;
    const bool finished = session.Finish(error);
    Tell(session);
    if (finished) return Leave(status);
    // A failure the run stopped at is said already.
    if (status == 0) std::cerr << error << "\n";
    return Leave(status == 0 ? 1 : status);
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"beamduo headless runner: boots the game and runs a scenario script"};
    sim::RunOptions options;
    std::string scriptPath;
    sim::AddRunOptions(app, options);
    app.set_version_flag("--version", [] { return sim::VersionText("beamduo-sim"); });
    app.add_option("script", scriptPath,
                   "scenario script, or - for standard input (default: run one second)");
    autoplay::AutoplayOptions play;
    bool autoplayOn = false;
    auto* autoplayFlag = app.add_flag("--autoplay", autoplayOn,
                                      "let the autoplay player play levels, one line each and a summary");
    app.add_option("--levels", play.levels, "levels the autoplay plays")
        ->check(CLI::Range(1, 1'000'000))
        ->capture_default_str()
        ->needs(autoplayFlag);
    app.add_option("--from-level", play.fromLevel, "the stored level to start from (set before start-up)")
        ->check(CLI::Range(1, 1'000'000))
        ->needs(autoplayFlag);
    app.add_flag("--json", play.json, "one JSON object per level instead of the text line")
        ->needs(autoplayFlag);
    app.add_option_function<std::string>(
           "--skill", [&](const std::string& name) { play.skill = autoplay::kSkillNames.at(name); },
           "who plays: expert (the default), casual or novice")
        ->check(CLI::IsMember(autoplay::kSkillNames))
        ->needs(autoplayFlag);
    std::string replayPath;
    app.add_option("--replay", replayPath, "play a recorded game again and print its final state line")
        ->excludes(app.get_option("--record"))
        ->excludes(autoplayFlag);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? 0 : 2;
    }
    // Before anything else can log.
    if (options.log) pf::Log::SetEnabled(true);
    if (!replayPath.empty()) options.readFiles.push_back({"--replay", replayPath});
    if (!scriptPath.empty()) options.readFiles.push_back({"the script", scriptPath});
    if (!replayPath.empty()) {
        if (!scriptPath.empty()) {
            std::cerr << "--replay plays a recorded game: give no script\n";
            return 2;
        }
        return sim::RunReplay(replayPath, options, std::cout, std::cerr);
    }
    if (autoplayOn) {
        std::string error;
        if (!scriptPath.empty()) {
            std::cerr << "--autoplay plays by itself: give no script\n";
            return 2;
        }
        if (!sim::CheckRunOptions(options, error)) {
            std::cerr << error << "\n";
            return 2;
        }
        autoplay::ApplyFromLevel(options, play.fromLevel);
        if (options.check) play.afterFrame = sim::InvariantsHold;
        auto session = sim::Session::Start(options, error);
        if (!session) {
            std::cerr << error << "\n";
            return 2;
        }
        Tell(*session);
        return Finished(*session, autoplay::RunAutoplay(*session, play, std::cout, std::cerr));
    }

    std::string text, error;
    if (scriptPath == "-") {
        std::ostringstream ss;
        ss << std::cin.rdbuf();
        text = ss.str();
    } else if (!scriptPath.empty()) {
        if (!sim::ReadScriptFile(scriptPath, text, error)) {
            std::cerr << error << "\n";
            return 2;
        }
    } else {
        text = "seconds 1\n";  // no script: boot, run a second, exit
    }
    auto script = sim::ParseScript(text,
                                   scriptPath.empty()  ? "<default>"
                                   : scriptPath == "-" ? "<stdin>"
                                                       : scriptPath,
                                   error, std::span(&autoplay::ScriptAutoplay::kExtra, 1));
    if (!script) {
        std::cerr << error << "\n";
        return 2;
    }
    if (!sim::CheckRunOptions(options, error)) {
        std::cerr << error << "\n";
        return 2;
    }
    auto session = sim::Session::Start(options, error);
    if (!session) {
        std::cerr << error << "\n";
        return 2;
    }
    Tell(*session);
    // "autoplay on|off" in a script: the player at the controls while the script's frames run.
    autoplay::ScriptAutoplay pilot(session->engine().Get<pf::InputState>(), options.seed);
    sim::Driver driver;
    driver.stepFrame = [&] {
        pilot.BeforeFrame();
        session->Advance(1.f / float(options.fps));
        pilot.AfterFrame();
    };
    driver.extra = [&](const sim::Command& c, std::string& why) { return pilot.Command(c.args[0], why); };
    return Finished(*session, sim::RunScript(*session, *script, driver, std::cout, std::cerr));
}
