// A level played from boot to the next menu through the session and a recorded scenario script (the won
// level of tests/scenarios), as the headless runner plays it: how many times faster than real time, and the
// heap allocations of the frames in play, whose goal is zero. A frame is in play as the allocation test
// counts it (tests/session/played_level_alloc_test.cpp): the game in play as it begins and as the one before
// it began; the first frame of a level is its start, where what the level switched on runs Start.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include "alloc_counter.h"
#include "autoplay/autoplay.h"
#include "core/game_manager.h"
#include "platform/resources.h"
#include "session/session.h"

namespace {

std::string ReadScript(const char* name, std::string& path) {
    const std::filesystem::path file =
        std::filesystem::path(pf::Resources::DefaultRoot()).parent_path() / "tests" / "scenarios" / name;
    path = file.string();
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void BM_PlayedLevel(benchmark::State& state) {
    std::string path;
    const std::string text = ReadScript("level_win.txt", path);
    std::string error;
    auto script = sim::ParseScript(text, path, error, std::span(&autoplay::ScriptAutoplay::kExtra, 1));
    if (!script) {
        state.SkipWithError(("cannot read " + path + ": " + error).c_str());
        return;
    }
    long long frames = 0, inPlay = 0, allocatingFrames = 0, allocations = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        sim::RunOptions options;
        auto session = sim::Session::Start(options, error);
        if (!session) {
            state.SkipWithError(error.c_str());
            return;
        }
        autoplay::ScriptAutoplay pilot(session->engine().Get<pf::InputState>(), options.seed);
        sim::Driver driver;
        driver.extra = [&](const sim::Command& c, std::string& why) { return pilot.Command(c.args[0], why); };
        bool wasInGame = false;
        driver.stepFrame = [&] {
            const GameManager* gm = GameManager::Instance();
            const bool inGame = gm && gm->IsGameplay();
            const bool playing = inGame && wasInGame;
            wasInGame = inGame;
            const long long before = gAllocations.load();
            // The session counts the frame itself once this returns.
            pilot.BeforeFrame();
            session->engine().Step(1.f / float(session->options().fps));
            pilot.AfterFrame();
            if (!playing) return;
            const long long made = gAllocations.load() - before;
            ++inPlay;
            allocatingFrames += made != 0;
            allocations += made;
        };
        std::ostringstream out, err;
        if (sim::RunScript(*session, *script, driver, out, err) != 0) {
            state.SkipWithError(("the scenario failed: " + err.str()).c_str());
            return;
        }
        frames += session->frame();
        session.reset();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double runs = double(std::max<int64_t>(int64_t(state.iterations()), 1));
    const double played = double(frames) / 60.0;  // the script's frames at 60 per second
    state.counters["x real time"] = played / std::max(seconds, 1e-9);
    state.counters["frames"] = double(frames) / runs;
    state.counters["frames in play"] = double(inPlay) / runs;
    state.counters["allocating frames"] = double(allocatingFrames) / runs;
    state.counters["allocs in play"] = double(allocations) / runs;
    state.counters["allocs/frame in play"] = double(allocations) / double(std::max(inPlay, 1LL));
}
BENCHMARK(BM_PlayedLevel)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
