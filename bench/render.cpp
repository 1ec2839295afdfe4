// Frames per second of the desktop renderer at 540x960 (a portrait phone window), for a grid of primitives of
// every kind and shader, and for the showcase board. Each iteration is one whole frame: the game step, the
// drawing, the wait for the GPU (glFinish) and the swap. Without a display the offscreen driver is used
// (Mesa's llvmpipe where there is no GPU). Heap allocations of our own code per frame are counted too: the
// goal is zero in steady play (the driver's own mallocs are not ours and not counted).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/gl.h"
#include "app/renderer.h"
#include "app/showcase.h"
#include "app/window.h"

#include "alloc_counter.h"
#include "platform/engine.h"

namespace {

// One window for every benchmark of the run: opening a context costs far more than a frame.
app::Window* SharedWindow(std::string& error) {
    static std::unique_ptr<app::Window> window;
    static std::string openError;
    static bool tried = false;
    if (!tried) {
        tried = true;
        window = std::make_unique<app::Window>();
        app::WindowOptions o;
        o.width = 540;
        o.height = 960;
        o.resizable = false;
        if (!window->Open(o, &openError)) window.reset();
    }
    error = openError;
    return window.get();
}

void RunFrames(benchmark::State& state, void (*build)(pf::Scene&, int), int count) {
    std::string error;
    app::Window* window = SharedWindow(error);
    if (!window) {
        state.SkipWithError(("no OpenGL window: " + error).c_str());
        return;
    }
    app::SceneRenderer renderer;
    if (!renderer.Init(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    pf::Engine engine;
    build(engine.scene, count);
    engine.Step(1.f / 60.f);
    const pf::Camera* camera = pf::Camera::main();
    const int w = window->pixelWidth(), h = window->pixelHeight();
    const float aspect = float(w) / float(h);
    // Warm up: buffers grow to the scene's size on the first frames.
    for (int i = 0; i < 5; ++i) {
        engine.Step(1.f / 60.f);
        renderer.DrawScene(engine.scene, app::DefaultView(aspect), w, h, 0.f);
    }
    const long long allocationsBefore = gAllocations.load();
    for (auto _ : state) {
        engine.Step(1.f / 60.f);
        const app::CameraView view = camera ? app::ViewFromCamera(*camera, aspect) : app::DefaultView(aspect);
        renderer.DrawScene(engine.scene, view, w, h, float(engine.clock.time));
        app::gl::Finish();
        window->Swap();
    }
    state.counters["allocs_per_frame"] =
        double(gAllocations.load() - allocationsBefore) / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = renderer.stats().drawCalls;
    state.counters["triangles"] = double(renderer.stats().triangles);
    state.SetLabel(window->glRenderer() + ", " + std::to_string(w) + "x" + std::to_string(h));
}

void BM_FrameGrid(benchmark::State& state) {
    RunFrames(state, [](pf::Scene& s, int n) { app::BuildGrid(s, n); }, int(state.range(0)));
}
BENCHMARK(BM_FrameGrid)->Arg(60)->Arg(240)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameShowcase(benchmark::State& state) {
    RunFrames(state, [](pf::Scene& s, int) { app::BuildShowcase(s); }, 0);
}
BENCHMARK(BM_FrameShowcase)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
