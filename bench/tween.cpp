// Tween service costs: the per-frame step with 1,000 live tweens, and starting and completing tweens in
// steady play. Heap allocations are counted (alloc_counter.h); the goal is zero per frame.
#include "platform/tween.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "alloc_counter.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace pf {
namespace {

constexpr int kTweens = 1000;
constexpr float kDt = 1.f / 60.f;

// 1,000 objects, each with a position, scale, punch, colour or material-float tween: a busy screen.
struct World {
    Engine engine;
    std::vector<Transform*> transforms;
    std::vector<Renderer*> renderers;

    World() {
        engine.Get<TweenRunner>().Reserve(2 * kTweens);
        for (int i = 0; i < kTweens; ++i) {
            GameObject& go = engine.scene.CreateObject("t");
            transforms.push_back(&go.transform());
            renderers.push_back(&go.AddComponent<Renderer>());
            renderers.back()->material.SetFloat("_DissolveValue1", 0.f);
        }
    }
    void StartOne(int i, float duration) {
        Transform& t = *transforms[size_t(i)];
        switch (i % 5) {
            case 0:
                Tweens::DOMove(t, {1, 2, 3}, duration).SetLoops(-1);
                break;
            case 1:
                Tweens::DOScale(t, 2.f, duration).SetLoops(-1).SetEase(Ease::InOutCubic);
                break;
            case 2:
                Tweens::DOPunchScale(t, {0.4f, 0.4f, 0.4f}, duration).SetLoops(-1);
                break;
            case 3:
                Tweens::DOColor(*renderers[size_t(i)], {0, 0, 0, 0}, duration).SetLoops(-1);
                break;
            case 4:
                Tweens::DOFloat(*renderers[size_t(i)], 1.f, "_DissolveValue1", duration).SetLoops(-1);
                break;
        }
    }
    // The tween stage alone, on a fresh frame of the clock.
    void TweenFrame() {
        engine.clock.BeginFrame(kDt);
        engine.Get<TweenRunner>().Step(Stage::AfterUpdate);
    }
};

void BM_StepThousandLiveTweens(benchmark::State& state) {
    World w;
    for (int i = 0; i < kTweens; ++i) w.StartOne(i, 1.f + 0.001f * float(i));
    w.TweenFrame();  // first step reads the start values
    const long long before = gAllocations.load();
    for (auto _ : state) w.TweenFrame();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["live"] = double(w.engine.Get<TweenRunner>().ActiveCount());
}
BENCHMARK(BM_StepThousandLiveTweens);

// Tweens of 0.1 s that start their successor from their completion callback: about 1,000 / 6 complete and
// start every frame, the way chained pop-in and pop-out animations run.
void BM_ChainedStartAndComplete(benchmark::State& state) {
    World w;
    struct Chain {
        World* w;
        int i;
        bool grow;
        void operator()() const {
            Tweens::DOScale(*w->transforms[size_t(i)], grow ? 1.1f : 1.f, 0.1f)
                .OnComplete(Chain{w, i, !grow});
        }
    };
    for (int i = 0; i < kTweens; ++i)
        Tweens::DOScale(*w.transforms[size_t(i)], 1.1f, 0.1f * float(i % 6 + 1) / 6.f)
            .OnComplete(Chain{&w, i, false});
    for (int i = 0; i < 60; ++i) w.TweenFrame();  // let the pool settle
    const long long before = gAllocations.load();
    for (auto _ : state) w.TweenFrame();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["live"] = double(w.engine.Get<TweenRunner>().ActiveCount());
    state.counters["capacity"] = double(w.engine.Get<TweenRunner>().Capacity());
}
BENCHMARK(BM_ChainedStartAndComplete);

// Starting a tween with a callback and killing it again, outside the frame step (a button press).
void BM_StartAndKill(benchmark::State& state) {
    World w;
    Transform& t = *w.transforms[0];
    int hits = 0;
    const long long before = gAllocations.load();
    for (auto _ : state) {
        Tween h =
            Tweens::DOMove(t, {1, 0, 0}, 0.5f).SetDelay(0.1f).SetUpdate(true).OnComplete([&hits] { ++hits; });
        h.Kill();
    }
    benchmark::DoNotOptimize(hits);
    state.counters["allocs_per_start"] =
        benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartAndKill);

// The whole frame loop with 1,000 live tweens, for scale against the tween stage alone.
void BM_EngineFrameThousandTweens(benchmark::State& state) {
    World w;
    for (int i = 0; i < kTweens; ++i) w.StartOne(i, 1.f);
    w.engine.Step(kDt);
    const long long before = gAllocations.load();
    for (auto _ : state) w.engine.Step(kDt);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EngineFrameThousandTweens);

}  // namespace
}  // namespace pf

BENCHMARK_MAIN();
