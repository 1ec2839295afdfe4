// "The manager if there is one" on the booted game's scene, in the menu: the scene walk that used to come
// before Instance (a dynamic_cast per component until the manager turns up), against Existing. The walk's
// cost depends on where the manager sits in the scene's list; Existing's does not.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "content/resource_manager.h"
#include "platform/scene.h"
#include "screens/ui_manager.h"
#include "session/session.h"

namespace {

// One booted game for every case: start-up takes seconds, the lookups nanoseconds.
sim::Session* Booted() {
    static std::unique_ptr<sim::Session> session = [] {
        std::string error;
        auto s = sim::Session::Start(sim::RunOptions{}, error);
        if (s)
            for (int i = 0; i < 600; ++i) s->StepFrame();  // past the loading screen into the menu
        return s;
    }();
    return session.get();
}

template <class T>
void Counters(benchmark::State& state) {
    const pf::Scene& scene = Booted()->engine().scene;
    state.counters["objects"] = double(scene.objectCount());
    state.counters["found"] = T::Existing() != nullptr ? 1 : 0;
}

template <class T>
void BM_SceneWalkThenInstance(benchmark::State& state) {
    if (!Booted()) return state.SkipWithError("the game did not boot");
    const pf::Scene& scene = Booted()->engine().scene;
    for (auto _ : state) {
        T* found = scene.FindObjectOfType<T>(true) ? T::Instance() : nullptr;
        benchmark::DoNotOptimize(found);
    }
    Counters<T>(state);
}

template <class T>
void BM_Existing(benchmark::State& state) {
    if (!Booted()) return state.SkipWithError("the game did not boot");
    for (auto _ : state) {
        T* found = T::Existing();
        benchmark::DoNotOptimize(found);
    }
    Counters<T>(state);
}

BENCHMARK_TEMPLATE(BM_SceneWalkThenInstance, UIManager);
BENCHMARK_TEMPLATE(BM_Existing, UIManager);
BENCHMARK_TEMPLATE(BM_SceneWalkThenInstance, ResourceManager);
BENCHMARK_TEMPLATE(BM_Existing, ResourceManager);

}  // namespace

BENCHMARK_MAIN();
