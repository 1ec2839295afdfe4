// Per-frame cost of the authored screens standing idle after the boot (menu, settings, shop with its spinning
// preview, character choice with its tap check, win and lose), and heap allocations per frame, whose goal
// is zero: a screen at rest must not allocate or search the scene.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "base/enums.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "registry/game_types.h"
#include "screens/ui_manager.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

struct Game {
    std::vector<std::string> log;
    std::unique_ptr<pf::Engine> engine;
    std::vector<pf::Ref<pf::GameObject>> roots;
    bool ok = false;

    Game() {
        pf::Prefs::Use(nullptr);
        RegisterGameTypes();
        pf::Log::SetCapture(&log);
        engine = std::make_unique<pf::Engine>();
        auto scene = pf::Resources::Current().Load<pf::SceneAsset>("Scenes/Main");
        if (!scene) return;
        roots = pf::Instantiate(*scene);
        ok = engine->StepUntil(
            [] {
                UIManager* ui = UIManager::Instance();
                return ui && ui->raycast && !ui->raycast->activeSelf() && ui->mainMenu &&
                       ui->mainMenu->activeSelf();
            },
            900, kFrame);
    }
    ~Game() {
        roots.clear();
        engine.reset();
        pf::Log::SetCapture(nullptr);
    }
};

void BM_ScreenAtRest(benchmark::State& state, UISTATE screen) {
    Game game;
    if (!game.ok) {
        state.SkipWithError("the scene did not boot to the menu (is BEAMDUO_ASSETS set?)");
        return;
    }
    if (screen != UISTATE::MENU) UIManager::Instance()->UIState(screen, 0);
    // Settle: the switch, the screen's first frame and any opening tweens.
    for (int i = 0; i < 120; ++i) game.engine->Step(kFrame);
    if (UIManager::Instance()->currState != screen) {
        state.SkipWithError("the screen was not entered");
        return;
    }

    const long long before = gAllocations.load();
    for (auto _ : state) game.engine->Step(kFrame);
    const long long allocations = gAllocations.load() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(BM_ScreenAtRest, Menu, UISTATE::MENU);
BENCHMARK_CAPTURE(BM_ScreenAtRest, Settings, UISTATE::SETTINGS);
BENCHMARK_CAPTURE(BM_ScreenAtRest, Leave, UISTATE::LEAVE);
BENCHMARK_CAPTURE(BM_ScreenAtRest, Shop, UISTATE::SHOP);
BENCHMARK_CAPTURE(BM_ScreenAtRest, ChooseCharacter, UISTATE::CHOOSECHARACTER);
BENCHMARK_CAPTURE(BM_ScreenAtRest, Win, UISTATE::WIN);
BENCHMARK_CAPTURE(BM_ScreenAtRest, Lose, UISTATE::LOSE);

}  // namespace

BENCHMARK_MAIN();
