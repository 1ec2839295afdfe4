// Frames per second of the desktop renderer in a portrait phone window, for a grid of primitives of every
// kind and shader, for the showcase board (540x960), and for the real game at the busiest moment of its
// heaviest level at 540x960 and 390x844 (goal: 60 or more under Mesa's llvmpipe). The game's frame is the
// window's own: the session's step, then app::DrawGameFrame (the window's draw calls, render target and
// blit) and the swap, with no wait for the GPU the window does not make either, so a frame's time is what
// the window's loop spends on it. Without a display the offscreen driver is used (Mesa's llvmpipe where there
// is no GPU). Heap allocations per frame are counted in two: those of this program's own code (goal: zero in
// steady play), told from the graphics stack's by their call stacks (alloc_counter.h), and all of them, the
// graphics driver's included.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "app/draw/render_target.h"
#include "app/draw/renderer.h"
#include "app/draw/showcase.h"
#include "app/draw/ui_renderer.h"
#include "app/window/frame_draw.h"
#include "app/window/window.h"
#include "core/game_manager.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "session/script.h"
#include "session/session.h"

namespace {

// One window for the run, reopened only when a benchmark asks for another size: opening a context costs far
// more than a frame.
app::Window* SharedWindow(int width, int height, std::string& error) {
    static std::unique_ptr<app::Window> window;
    static std::string openError;
    static int openWidth = 0, openHeight = 0;
    if (width != openWidth || height != openHeight) {
        openWidth = width;
        openHeight = height;
        window.reset();
        window = std::make_unique<app::Window>();
        app::WindowOptions o;
        o.width = width;
        o.height = height;
        openError.clear();
        static const int objectsBefore = LoadedObjectCount();
        if (!window->Open(o, &openError)) window.reset();
        // What the first window loads is the graphics stack (alloc_counter.h).
        if (window && !alloc_counter::gCounting) CountOwnAllocations(objectsBefore);
    }
    error = openError;
    return window.get();
}

void RunFrames(benchmark::State& state, void (*build)(pf::Scene&, int), int count) {
    std::string error;
    app::Window* window = SharedWindow(540, 960, error);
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
    const long long allocationsBefore = gAllocations.load(), ownBefore = gOwnAllocations.load();
    for (auto _ : state) {
        engine.Step(1.f / 60.f);
        const app::CameraView view = camera ? app::ViewFromCamera(*camera, aspect) : app::DefaultView(aspect);
        renderer.DrawScene(engine.scene, view, w, h, float(engine.clock.time));
        window->Swap();
    }
    const double frames = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["own_allocs_per_frame"] = double(gOwnAllocations.load() - ownBefore) / frames;
    state.counters["all_allocs_per_frame"] = double(gAllocations.load() - allocationsBefore) / frames;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = renderer.stats().drawCalls;
    state.counters["triangles"] = double(renderer.stats().triangles);
    state.SetLabel(window->glRenderer() + ", " + std::to_string(w) + "x" + std::to_string(h));
}

void BM_FrameGrid(benchmark::State& state) {
    RunFrames(
        state, [](pf::Scene& s, int n) { app::BuildGrid(s, n); }, int(state.range(0)));
}
BENCHMARK(BM_FrameGrid)->Arg(60)->Arg(240)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameShowcase(benchmark::State& state) {
    RunFrames(
        state, [](pf::Scene& s, int) { app::BuildShowcase(s); }, 0);
}
BENCHMARK(BM_FrameShowcase)->Unit(benchmark::kMillisecond)->UseRealTime();

// The heaviest authored level at its busiest moment (bench/heaviest_moment.txt, a scenario script), then
// 600 frames measured: the script is played as the window plays it, every frame stepped, drawn and swapped
// from the boot on, so the renderer, the driver and the heap reach the moment in the state the window's do
// (a renderer that first draws at the moment compiles the driver's shaders and bakes the font's bands in the
// measured frames; a heap that has not yet held the driver's large buffers hands them out fresh, page
// faults and all, each frame). With the same seed and script these are the very frames of the window's run
// in tools/bench_report.sh, which plays the script, then 600 frames, and reports the mean over those.
std::string HeaviestMomentScript(std::string& error) {
    const auto path =
        std::filesystem::path(pf::Resources::DefaultRoot()).parent_path() / "bench" / "heaviest_moment.txt";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) error = path.string() + ": cannot read it";
    return text.str();
}

void BM_FrameHeaviestLevel(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    std::string error;
    app::Window* window = SharedWindow(width, height, error);
    if (!window) {
        state.SkipWithError(("no OpenGL window: " + error).c_str());
        return;
    }
    app::SceneRenderer renderer;
    app::UIRenderer ui;
    app::RenderTarget target;
    if (!renderer.Init(&error) || !ui.Init(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int w = window->pixelWidth(), h = window->pixelHeight();
    sim::RunOptions options;
    options.setPrefs = {R"(_data="{\"level\":25}")"};
    options.beforeScene = [w, h](pf::Engine&) { pf::Screen::SetSize(w, h); };
    std::unique_ptr<sim::Session> session = sim::Session::Start(options, error);
    const std::string moment = HeaviestMomentScript(error);
    auto script =
        session && error.empty() ? sim::ParseScript(moment, "heaviest_moment.txt", error) : std::nullopt;
    if (!session || !script) {
        state.SkipWithError(("cannot start the heaviest moment: " + error).c_str());
        return;
    }
    pf::Engine& engine = session->engine();
    // The camera as the window finds it: the draw list's view camera, else the main one kept in hand
    // (looking it up searches the scene, and allocates).
    pf::Ref<pf::Camera> mainCamera;
    // Multisampled as the window draws (2 samples a pixel by default), resolved before the interface.
    const int samples = int(state.range(2));
    app::RenderTarget multisampled;
    bool samplesRefused = false;
    const app::FrameDrawers drawers{renderer, ui, target, nullptr, &multisampled, samples, &samplesRefused};
    bool drawn = true;
    // One frame as the window's script frame makes it; the caller counts it (Session::FrameStepped).
    auto frame = [&] {
        session->Advance(1.f / 60.f);
        const pf::DrawList* list = pf::DrawList::Find();
        const pf::Camera* camera = list ? list->ViewCamera() : nullptr;
        if (!camera && !mainCamera) mainCamera = pf::Camera::main();
        if (!camera) camera = mainCamera.Get();
        drawn = app::DrawGameFrame(drawers, engine, camera, w, h, w, h) && drawn;
        window->Swap();
    };
    // Our allocations in every drawn frame of play on the way (as bench/played_level.cpp counts play: the
    // frames that begin with the game in play, less the first, where the level's Start moments run).
    int playFrames = 0;
    long long ownInPlay = 0;
    auto counted = [&] {
        const GameManager* gm = GameManager::Instance();
        const bool inPlay = gm && gm->IsGameplay() && ++playFrames > 1;
        const long long before = gOwnAllocations.load();
        frame();
        if (inPlay) ownInPlay += gOwnAllocations.load() - before;
    };
    sim::Driver driver;
    driver.stepFrame = counted;
    std::ostringstream out, err;
    if (sim::RunScript(*session, *script, driver, out, err) != 0) {
        state.SkipWithError(("cannot reach the heaviest moment: " + err.str()).c_str());
        return;
    }
    auto alive = [&] { return session->State(false)["enemies"]["alive"].get<int>(); };
    const int aliveBefore = alive();
    const long long allocationsBefore = gAllocations.load(), ownBefore = gOwnAllocations.load(),
                    walksBefore = gStackWalks.load();
    const int playFramesBefore = playFrames;
    for (auto _ : state) {
        frame();
        session->FrameStepped();
    }
    playFrames += int(state.iterations());
    // Read before anything else allocates: the state line below does.
    const long long own = gOwnAllocations.load() - ownBefore, all = gAllocations.load() - allocationsBefore,
                    walks = gStackWalks.load() - walksBefore;
    const double frames = double(std::max<int64_t>(state.iterations(), 1));
    if (!drawn) state.SkipWithError("the window's frame drew nothing (no render target)");
    if (samplesRefused) state.SkipWithError("the driver refused the multisampled target");
    state.counters["alive_before"] = aliveBefore;
    state.counters["alive_after"] = alive();
    state.counters["own_allocs_per_frame"] = double(own) / frames;
    state.counters["own_allocs_in_play"] = double(ownInPlay + own);
    state.counters["play_frames"] = playFrames - 1;
    state.counters["play_frames_before"] = std::max(playFramesBefore - 1, 0);
    state.counters["all_allocs_per_frame"] = double(all) / frames;
    state.counters["stack_walks_per_frame"] = double(walks) / frames;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = renderer.stats().drawCalls + ui.stats().drawCalls;
    state.counters["triangles"] = double(renderer.stats().triangles);
    state.SetLabel(window->glRenderer() + ", " + std::to_string(w) + "x" + std::to_string(h) + ", " +
                   std::to_string(samples) + " samples");
}
BENCHMARK(BM_FrameHeaviestLevel)
    ->Args({540, 960, 2})
    ->Args({390, 844, 2})
    ->Args({540, 960, 4})
    ->Args({540, 960, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
