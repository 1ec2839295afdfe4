// Frames per second of the desktop renderer at 540x960 (a portrait phone window), for a grid of primitives of
// every kind and shader, for the showcase board, and for the real game at the busiest moment of its heaviest
// level (goal: 60 or more under Mesa's llvmpipe). Each iteration is one whole frame: the game step, the
// drawing, the wait for the GPU (glFinish) and the swap. Without a display the offscreen driver is used
// (Mesa's llvmpipe where there is no GPU). Heap allocations of our own code per frame are counted too: the
// goal is zero in steady play (the driver's own mallocs are not ours and not counted).
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "app/draw/gl.h"
#include "app/draw/render_target.h"
#include "app/draw/renderer.h"
#include "app/draw/showcase.h"
#include "app/draw/ui_renderer.h"
#include "app/window/window.h"
#include "characters/player_control.h"
#include "core/game_manager.h"
#include "platform/engine.h"
#include "platform/screen.h"
#include "session/script.h"
#include "session/session.h"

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
    RunFrames(
        state, [](pf::Scene& s, int n) { app::BuildGrid(s, n); }, int(state.range(0)));
}
BENCHMARK(BM_FrameGrid)->Arg(60)->Arg(240)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameShowcase(benchmark::State& state) {
    RunFrames(
        state, [](pf::Scene& s, int) { app::BuildShowcase(s); }, 0);
}
BENCHMARK(BM_FrameShowcase)->Unit(benchmark::kMillisecond)->UseRealTime();

// The heaviest authored level: level 25 plays stage configuration 0, which keeps seven enemies on the board
// at once (the most of any stage) out of 33. The real game boots headless up to the moment seven are alive
// (a scenario script through the shared runner), then every frame is stepped, drawn in 3D with the
// interface over it, finished and swapped. Both characters are kept invulnerable so no grab slows time or
// ends the level while it is measured.
constexpr const char* kToHeaviestMoment = R"(until MENU within 900
click UIMenu.play
until CHOOSECHARACTER within 600
pick boy
click UIChooseCharacter.play
until INGAME within 600
stick 1 0
until enemies.alive >= 7 within 4000
stick 0 0
)";

void KeepInvulnerable() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    for (const pf::Ref<PlayerControl>& pc : gm->PlayerControls())
        if (PlayerControl* p = pc.Get()) {
            p->isInvul = true;
            p->timeRemaining = 1e6f;
        }
}

void BM_FrameHeaviestLevel(benchmark::State& state) {
    std::string error;
    app::Window* window = SharedWindow(error);
    if (!window) {
        state.SkipWithError(("no OpenGL window: " + error).c_str());
        return;
    }
    app::SceneRenderer renderer;
    app::UIRenderer ui;
    if (!renderer.Init(&error) || !ui.Init(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int w = window->pixelWidth(), h = window->pixelHeight();
    sim::RunOptions options;
    options.setPrefs = {R"(_data="{\"level\":25}")"};
    options.beforeScene = [w, h](pf::Engine&) { pf::Screen::SetSize(w, h); };
    std::unique_ptr<sim::Session> session = sim::Session::Start(options, error);
    auto script = session ? sim::ParseScript(kToHeaviestMoment, "heaviest level", error) : std::nullopt;
    std::ostringstream out, err;
    if (!session || !script || sim::RunScript(*session, *script, {}, out, err) != 0) {
        state.SkipWithError(("cannot reach the heaviest moment: " + error + err.str()).c_str());
        return;
    }
    pf::Engine& engine = session->engine();
    const float aspect = float(w) / float(h);
    // Kept as the window keeps it: looking the main camera up searches the scene (and allocates).
    pf::Ref<pf::Camera> mainCamera;
    // Multisampled as the window draws (2 samples a pixel by default), resolved into the window's framebuffer
    // before the interface.
    const int samples = int(state.range(0));
    app::RenderTarget multisampled;
    auto frame = [&] {
        KeepInvulnerable();
        engine.Step(1.f / 60.f);
        if (!mainCamera) mainCamera = pf::Camera::main();
        const pf::Camera* camera = mainCamera.Get();
        const app::CameraView view = camera ? app::ViewFromCamera(*camera, aspect) : app::DefaultView(aspect);
        const bool smooth = samples > 1 && multisampled.Bind(w, h, samples);
        renderer.DrawScene(engine.scene, view, w, h, float(engine.clock.time));
        if (smooth) multisampled.ResolveTo(0);
        ui.Draw(w, h);
        app::gl::Finish();
        window->Swap();
    };
    for (int i = 0; i < 10; ++i) frame();  // buffers and sprite textures grow on the first frames
    auto alive = [&] { return session->State(false)["enemies"]["alive"].get<int>(); };
    const int aliveBefore = alive();
    const long long allocationsBefore = gAllocations.load();
    for (auto _ : state) frame();
    const long long allocations = gAllocations.load() - allocationsBefore;
    state.counters["alive_before"] = aliveBefore;
    state.counters["alive_after"] = alive();
    state.counters["allocs_per_frame"] =
        double(allocations) / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = renderer.stats().drawCalls + ui.stats().drawCalls;
    state.counters["triangles"] = double(renderer.stats().triangles);
    state.SetLabel(window->glRenderer() + ", " + std::to_string(w) + "x" + std::to_string(h) + ", " +
                   std::to_string(samples) + " samples");
}
BENCHMARK(BM_FrameHeaviestLevel)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
