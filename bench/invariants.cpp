// What --check costs: every invariant looked at once on a frame of a level in play (enemies on the board,
// routines and tweens running), and the heap allocations that look makes (its goal: none).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>

#include "alloc_counter.h"
#include "session/invariants.h"
#include "session/script.h"
#include "session/session.h"

namespace {

void BM_CheckFrame(benchmark::State& state) {
    sim::RunOptions options;
    if (const char* assets = std::getenv("BEAMDUO_ASSETS")) options.assetsDir = assets;
    std::string error;
    auto session = sim::Session::Start(options, error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto script = sim::ParseScript(
        "until MENU within 600\nclick UIMenu.play\nuntil CHOOSECHARACTER\n"
        "click UIChooseCharacter.play\nuntil INGAME\nstick 1 0\nseconds 6\n",
        "bench", error);
    std::ostringstream out, err;
    if (!script || sim::RunScript(*session, *script, {}, out, err) != 0) {
        state.SkipWithError(("the level did not start: " + error + err.str()).c_str());
        return;
    }
    sim::InvariantChecker checker;
    long long frame = session->frame();
    if (!checker.CheckFrame(frame)) {  // the first look takes its baselines
        state.SkipWithError(checker.failure().c_str());
        return;
    }
    const long long before = gAllocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(checker.CheckFrame(++frame));
    const long long allocations = gAllocations.load() - before;
    if (checker.broken()) state.SkipWithError(checker.failure().c_str());
    state.counters["allocs/check"] =
        benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CheckFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
