// The autoplay: whole levels as the runner plays them (frames and levels per second of wall time, and
// times real time), and the player's own share of a frame in steady play — its look at the screen and its
// choice of inputs — with the heap allocations that share makes (goal: none).
#include "autoplay/autoplay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <streambuf>

#include "alloc_counter.h"
#include "core/game_manager.h"
#include "platform/input.h"
#include "session/session.h"

namespace {

// Output nobody reads.
class NullBuffer final : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

std::unique_ptr<sim::Session> Boot(uint64_t seed, int fromLevel) {
    sim::RunOptions options;
    options.seed = seed;
    if (const char* assets = std::getenv("BEAMDUO_ASSETS")) options.assetsDir = assets;
    autoplay::ApplyFromLevel(options, fromLevel);
    std::string error;
    return sim::Session::Start(options, error);
}

// Inputs counted, not sent: the measured frames leave the game as it is.
class Discard final : public autoplay::Controls {
public:
    void Stick(float, float) override {}
    void PointerDown(pf::Vec2) override {}
    void PointerUp(pf::Vec2) override {}
};

void BM_AutoplayLevels(benchmark::State& state) {
    const int levels = int(state.range(0));
    long long frames = 0, played = 0;
    double wall = 0;
    for (auto _ : state) {
        auto session = Boot(uint64_t(state.iterations() + 1), 0);
        if (!session) {
            state.SkipWithError("the game did not boot");
            return;
        }
        NullBuffer none;
        std::ostream out(&none);
        autoplay::AutoplayOptions options;
        options.levels = levels;
        const auto t0 = std::chrono::steady_clock::now();
        if (autoplay::RunAutoplay(*session, options, out, out) != 0) {
            state.SkipWithError("the autoplay did not finish its levels");
            return;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        frames += session->frame();
        played += levels;
    }
    state.counters["frames/s"] = double(frames) / wall;
    state.counters["levels/s"] = double(played) / wall;
    state.counters["x real time"] = double(frames) / 60.0 / wall;
}
BENCHMARK(BM_AutoplayLevels)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

// The heap allocations of the frames of play while the autoplay plays three levels from level `from`
// (1: the first levels; 25: the busiest boards). Play is as in the played-level test: the frames that run
// with the game in play, less each level's first (its start). The player's own choice of inputs between
// frames is counted too. Goal: none.
void BM_AutoplayAllocationsInPlay(benchmark::State& state) {
    const int from = int(state.range(0));
    long long inPlay = 0, made = 0, allocatingFrames = 0;
    for (auto _ : state) {
        auto session = Boot(1, from);
        if (!session) {
            state.SkipWithError("the game did not boot");
            return;
        }
        NullBuffer none;
        std::ostream out(&none);
        autoplay::AutoplayOptions options;
        options.levels = 3;
        bool wasInGame = false, started = false;
        long long mark = gAllocations.load();
        options.afterFrame = [&](sim::Session&, std::string&) {
            const long long now = gAllocations.load();
            const GameManager* gm = GameManager::Instance();
            const bool inGame = gm && gm->IsGameplay();
            // The frame just run was in play when the game was in play before it, past the level's first.
            if (wasInGame && started) {
                ++inPlay;
                made += now - mark;
                allocatingFrames += now != mark ? 1 : 0;
            }
            started = wasInGame && inGame;
            wasInGame = inGame;
            mark = gAllocations.load();
            return true;
        };
        if (autoplay::RunAutoplay(*session, options, out, out) != 0) {
            state.SkipWithError("the autoplay did not finish its levels");
            return;
        }
    }
    state.counters["frames in play"] = double(inPlay);
    state.counters["allocs in play"] = double(made);
    state.counters["allocating frames"] = double(allocatingFrames);
}
BENCHMARK(BM_AutoplayAllocationsInPlay)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(1);

// The player's look and choice on a frame of level 25 in full swing (the most enemies at once), the game
// stepped between measured frames by the player's own inputs.
void BM_PlayerFrame(benchmark::State& state) {
    auto session = Boot(1, 25);
    if (!session) {
        state.SkipWithError("the game did not boot");
        return;
    }
    autoplay::InputControls input(session->engine().Get<pf::InputState>());
    autoplay::Autopilot pilot(input, 1);
    // Into the level and ten seconds of play: every buffer grown, enemies out.
    long long warm = 0;
    for (int i = 0; i < 60 * 60 && warm < 600; ++i) {
        pilot.BeforeFrame();
        session->StepFrame();
        pilot.AfterFrame();
        const GameManager* gm = GameManager::Instance();
        if (gm && gm->IsGameplay()) ++warm;
    }
    if (warm < 600) {
        state.SkipWithError("the level did not start");
        return;
    }
    Discard discard;
    autoplay::Eyes eyes;
    autoplay::View view;
    autoplay::Player watcher(discard);
    eyes.Look(view);
    watcher.Act(view);
    long long allocations = 0, frames = 0, seen = 0;
    for (auto _ : state) {
        const long long before = gAllocations.load();
        eyes.Look(view);
        watcher.Act(view);
        allocations += gAllocations.load() - before;
        ++frames;
        seen += (long long)view.foes.size();
        state.PauseTiming();
        pilot.BeforeFrame();
        session->StepFrame();
        pilot.AfterFrame();
        state.ResumeTiming();
    }
    state.counters["allocations/frame"] = double(allocations) / double(frames);
    state.counters["enemies seen"] = double(seen) / double(frames);  // on average over the frames measured
}
BENCHMARK(BM_PlayerFrame)->Unit(benchmark::kMicrosecond)->Iterations(1200);

}  // namespace

BENCHMARK_MAIN();
