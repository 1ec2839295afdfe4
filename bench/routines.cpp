// Per-frame cost of live routines, and heap allocations per frame in steady play (goal: zero).
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "platform/engine.h"

namespace {

// Measures what an engine step costs while coroutines are live, and what starting and finishing
// them costs. Both benchmarks start routines on components in a local engine, step it to warm up,
// read gAllocations, then time further steps and divide the rise in the counter by the frames
// counted. The counter must be read after the warm-up, or set-up allocations would land in the
// per-frame figure.
class Ticker : public pf::Component {
public:
    Ticker() { moments = 0; }
    int ticks = 0;
    pf::Routine Loop() {
        for (;;) {
            ++ticks;
            co_await pf::NextFrame{};
        }
    }
    pf::Routine Timed(float s) {
        for (;;) {
            ++ticks;
            co_await pf::WaitForSeconds{s};
        }
    }
};

void BM_FrameWithLiveRoutines(benchmark::State& state) {
    pf::Engine engine;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto& t = engine.scene.CreateObject("t").AddComponent<Ticker>();
        // Half of the routines wake every frame and half sleep 0.05 s between ticks: with 1000,
        // the 500 odd ones run Loop and the 500 even ones Timed. With 0 the bare step is measured.
        if (i % 2)
            t.StartCoroutine(t.Loop());
        else
            t.StartCoroutine(t.Timed(0.05f));
    }
    for (int i = 0; i < 10; ++i) engine.Step();  // warm up buffers
    const long long before = gAllocations.load();
    long long frames = 0;
    for (auto _ : state) {
        engine.Step();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(gAllocations.load() - before) / double(frames);
    state.counters["routines"] = double(engine.routines.LiveCount());
}
BENCHMARK(BM_FrameWithLiveRoutines)->Arg(0)->Arg(1000);

// Starting and finishing short routines in steady play reuses pooled frames and slots.
class Burst : public pf::Component {
public:
    Burst() { moments = 0; }
    pf::Routine Once() { co_await pf::NextFrame{}; }
};

void BM_StartAndFinishRoutines(benchmark::State& state) {
    pf::Engine engine;
    auto& b = engine.scene.CreateObject("b").AddComponent<Burst>();
    // Twice the 100 started per measured frame.
    for (int i = 0; i < 200; ++i) b.StartCoroutine(b.Once());
    engine.Step();
    const long long before = gAllocations.load();
    long long frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) b.StartCoroutine(b.Once());
        engine.Step();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(gAllocations.load() - before) / double(frames);
}
BENCHMARK(BM_StartAndFinishRoutines);

}  // namespace

BENCHMARK_MAIN();
