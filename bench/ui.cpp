// Per-frame cost of the interface: layout of a screen-sized tree, press dispatch and the joystick, with
// heap allocations per frame in steady play (goal: zero).
#include <benchmark/benchmark.h>

#include <string>

#include "alloc_counter.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace {

// `screens` full-screen panels of `widgets` buttons each, all active, plus a joystick: more than the game
// ever shows at once.
struct Board {
    pf::Engine engine;
    pf::InputState& input = engine.Get<pf::InputState>();
    int clicks = 0;

    Board(int screens, int widgets) {
        pf::GameObject& canvasGo = engine.scene.CreateObject("Canvas");
        canvasGo.AddComponent<pf::Canvas>();
        for (int s = 0; s < screens; ++s) {
            pf::GameObject& panel =
                engine.scene.CreateObject("Screen" + std::to_string(s), &canvasGo.transform());
            auto& rt = panel.AddComponent<pf::RectTransform>();
            rt.anchorMin = pf::Vec2(0);
            rt.anchorMax = pf::Vec2(1);
            rt.sizeDelta = pf::Vec2(0);
            for (int w = 0; w < widgets; ++w) {
                pf::GameObject& b = engine.scene.CreateObject("Button", &panel.transform());
                auto& brt = b.AddComponent<pf::RectTransform>();
                brt.anchorMin = brt.anchorMax = pf::Vec2(0);
                brt.sizeDelta = {120, 60};
                brt.SetAnchoredPosition({float(60 + (w % 8) * 130), float(1200 + (w / 8) * 70)});
                b.AddComponent<pf::Image>();
                b.AddComponent<pf::Button>().onClick.AddListener([this] { ++clicks; });
            }
        }
        pf::GameObject& stickGo = engine.scene.CreateObject("Joystick", &canvasGo.transform());
        stickGo.AddComponent<pf::RectTransform>();
        pf::GameObject& bg = engine.scene.CreateObject("Background", &stickGo.transform());
        auto& bgRt = bg.AddComponent<pf::RectTransform>();
        bgRt.sizeDelta = {200, 200};
        auto& stick = stickGo.AddComponent<pf::FloatingJoystick>();
        stick.background = &bgRt;
        for (int i = 0; i < 10; ++i) engine.Step();
    }
};

void BM_IdleFrame(benchmark::State& state) {
    Board board(int(state.range(0)), 30);
    const long long before = gAllocations.load();
    long long frames = 0;
    for (auto _ : state) {
        board.engine.Step();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(gAllocations.load() - before) / double(frames);
}
BENCHMARK(BM_IdleFrame)->Arg(1)->Arg(12);

// A tap on a button every other frame: hit tests at touch and lift, a click each time.
void BM_TapFrame(benchmark::State& state) {
    Board board(12, 30);
    const long long before = gAllocations.load();
    long long frames = 0;
    for (auto _ : state) {
        board.input.PointerDown(60, 1200);
        board.engine.Step();
        board.input.PointerUp(60, 1200);
        board.engine.Step();
        frames += 2;
    }
    state.counters["allocs_per_frame"] = double(gAllocations.load() - before) / double(frames);
    state.counters["clicks"] = double(board.clicks);
}
BENCHMARK(BM_TapFrame);

// The thumb on the joystick, moving every frame.
void BM_JoystickDragFrame(benchmark::State& state) {
    Board board(12, 30);
    board.input.PointerDown(500, 300);
    board.engine.Step();
    const long long before = gAllocations.load();
    long long frames = 0;
    for (auto _ : state) {
        board.input.PointerMove(500 + float(frames % 200), 300);
        board.engine.Step();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(gAllocations.load() - before) / double(frames);
}
BENCHMARK(BM_JoystickDragFrame);

}  // namespace

BENCHMARK_MAIN();
