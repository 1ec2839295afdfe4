// beamduo-sim: runs the game headless on the simulated clock, driven by a scenario script.
#include <CLI/CLI.hpp>

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "sim/script.h"

int main(int argc, char** argv) {
    CLI::App app{"beamduo headless runner"};
    uint64_t seed = 1;
    int fps = 60;
    long long maxFrames = 10'000'000;
    std::string scriptPath;
    std::string prefsPath;
    bool log = false;
    app.add_option("--prefs", prefsPath,
                   "preference store file to use (default: a fresh store that lives only in this run)");
    app.add_flag("--log", log, "write the game's log to standard error");
    app.add_option("--seed", seed, "seed of all randomness")->capture_default_str();
    app.add_option("--fps", fps, "simulated frames per real second")->check(CLI::Range(1, 1000))->capture_default_str();
    app.add_option("--max-frames", maxFrames, "hard bound on frames run; exceeding it is an error")
        ->check(CLI::Range(1LL, 1'000'000'000LL));
    app.add_option("script", scriptPath, "scenario script, or - for standard input");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? 0 : 2;
    }

    std::string text;
    if (scriptPath == "-") {
        std::ostringstream ss;
        ss << std::cin.rdbuf();
        text = ss.str();
    } else if (!scriptPath.empty()) {
        std::ifstream f(scriptPath, std::ios::binary);
        if (!f) {
            std::cerr << scriptPath << ": cannot open the script\n";
            return 2;
        }
        std::ostringstream ss;
        ss << f.rdbuf();
        text = ss.str();
    } else {
        text = "seconds 1\n";  // no script: boot, run a second, exit
    }
    std::string error;
    auto script = sim::ParseScript(text, scriptPath.empty() ? "<default>" : scriptPath, error);
    if (!script) {
        std::cerr << error << "\n";
        return 2;
    }

    if (log) pf::Log::SetEnabled(true);
    // Headless runs leave the player's own saved data alone unless a file is named.
    std::unique_ptr<pf::PrefStore> store = pf::PrefStore::Open(prefsPath.empty() ? ":memory:" : prefsPath);
    if (!store) {
        std::cerr << prefsPath << ": cannot open the preference store\n";
        return 2;
    }
    pf::Prefs::Use(std::move(store));

    pf::Random::InitState(seed);
    pf::Engine engine;
    const float dt = 1.f / float(fps);
    long long frames = 0;
    auto run = [&](long long n) {
        for (long long i = 0; i < n; ++i) {
            if (++frames > maxFrames) return false;
            engine.Step(dt);
        }
        return true;
    };
    for (const sim::Command& c : script->commands) {
        long long n = 0;
        if (c.name == "frames") n = std::stoll(c.args[0]);
        if (c.name == "seconds") n = std::llround(std::stod(c.args[0]) * fps);
        if (!run(n)) {
            std::cerr << script->source << ":" << c.line << ": more than --max-frames " << maxFrames << " frames\n";
            return 1;
        }
    }
    std::cout << "ran " << frames << " frames\n";
    return 0;
}
