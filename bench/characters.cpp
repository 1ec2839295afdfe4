// Per-frame cost of the two characters and their beams in play (the steered one running under the stick,
// the partner walking to random goals, the beam on and ray-casting), and heap allocations per frame, whose
// goal is zero in steady play.
#include <benchmark/benchmark.h>

#include <cmath>

#include "../tests/common/board_builder.h"
#include "alloc_counter.h"
#include "characters/laser.h"
#include "characters/player_control.h"
#include "core/game_manager.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/render.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

// The shared board with only what this measures: the two characters and their beams in play, no scenery.
struct Board {
    pf::Engine engine;
    board::Board b;
    pf::Ref<PlayerControl> boy, girl;

    Board() {
        pf::Prefs::Use(nullptr);
        board::Options o;
        o.scenery = false;
        o.boot = false;
        o.stageConfigs = 0;
        o.beamEffects = true;
        b = board::Build(o);
        boy = b.characters[0];
        girl = b.characters[1];
        // A slow walk keeps the pair within beam reach of each other most of the time.
        boy->speed = 2;
        girl->speed = 2;
        GameManager& gm = *b.gm;
        gm.SetIsGameplay(true);
        gm.SetupPlayer();
    }
};

// The steered character circles slowly so it keeps its partner in sight; the partner keeps picking goals.
void BM_CharactersInPlay(benchmark::State& state) {
    Board b;
    float t = 0;
    auto frame = [&] {
        t += kFrame;
        pf::InputState::Current().SetAxisOverride(std::sin(t), std::cos(t));
        b.engine.Step(kFrame);
    };
    // Warm-up: pools, buffers and the singletons' first lookups.
    for (int i = 0; i < 600; ++i) frame();
    const long long before = gAllocations.load();
    long long beamFrames = 0;
    for (auto _ : state) {
        frame();
        beamFrames += b.boy->laserScript->lineLaser->enabled() ? 1 : 0;
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    // Share of frames with the beam drawn and ray-casting.
    state.counters["beam on"] = benchmark::Counter(double(beamFrames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CharactersInPlay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
