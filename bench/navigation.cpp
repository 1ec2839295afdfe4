// Navigation costs: baking a board, stepping crowds of wandering agents, and sampling the mesh.
// Heap allocations inside the measured loops are counted (alloc_counter.h: operator new, and the malloc that
// Recast and Detour call); the goal is zero per update. (Detour's crowd draws its pools from its own
// allocator once, when the world is built.)
#include <benchmark/benchmark.h>

#include <cstdint>

#include "alloc_counter.h"
#include "platform/nav_world.h"

namespace {

using pf::NavBox;
using pf::NavWorld;
using pf::Vec3;

// Small deterministic generator so every run walks the same routes.
struct Lcg {
    uint32_t state = 12345;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
};

// A 20x20 board with ten boxes, a few of them turned.
pf::NavBuildInput Board() {
    pf::NavBuildInput input;
    input.walkable.push_back({{0, -0.5f, 0}, {10, 0.5f, 10}});
    const float spots[10][5] = {
        {-6, -6, 1, 1, 0},      {-2, -6, 0.5f, 1.5f, 30}, {3, -6, 1.5f, 0.5f, 0}, {7, -4, 1, 1, 45},
        {-7, 0, 0.5f, 2, 0},    {0, 0, 1, 1, 0},          {5, 1, 1, 0.5f, 60},    {-5, 5, 1.5f, 1, 0},
        {1, 6, 0.5f, 1.5f, 15}, {6, 6, 1, 1, 0},
    };
    for (const auto& s : spots) input.obstacles.push_back({{s[0], 1, s[1]}, {s[2], 1, s[3]}, s[4]});
    return input;
}

void BM_BuildBoard(benchmark::State& state) {
    const pf::NavBuildInput input = Board();
    const long long before = gAllocations.load();
    for (auto _ : state) {
        NavWorld world;
        std::string error;
        if (!world.Build(input, {}, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(world);
    }
    // Building may allocate; the count shows the counter works.
    state.counters["allocs_per_build"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before),
                                                            benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BuildBoard)->Unit(benchmark::kMillisecond);

Vec3 RandomBoardPoint(const NavWorld& world, Lcg& rng) {
    Vec3 p{0.f};
    world.RandomPoint(rng.Next(), rng.Next(), p);
    return p;
}

// Agents wander between random board points, picking a new one on arrival, as the wandering enemies do.
void BM_CrowdUpdate(benchmark::State& state) {
    NavWorld world;
    std::string error;
    if (!world.Build(Board(), {}, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Lcg rng;
    std::vector<pf::AgentId> agents;
    pf::AgentParams params;
    params.speed = 3;
    params.stoppingDistance = 0.5f;
    params.obstacleAvoidance = pf::ObstacleAvoidance::Low;
    for (int i = 0; i < state.range(0); ++i) {
        agents.push_back(world.AddAgent(params, RandomBoardPoint(world, rng)));
        world.SetDestination(agents.back(), RandomBoardPoint(world, rng));
    }
    for (int i = 0; i < 120; ++i) world.Update(1.f / 60.f);  // settle into steady walking

    uint64_t retargets = 0;
    const long long before = gAllocations.load();
    for (auto _ : state) {
        world.Update(1.f / 60.f);
        for (const pf::AgentId id : agents) {
            if (world.RemainingDistance(id) > 0.6f) continue;
            world.SetDestination(id, RandomBoardPoint(world, rng));
            ++retargets;
        }
    }
    state.counters["allocs_per_update"] = benchmark::Counter(
        static_cast<double>(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["retargets_per_s"] =
        benchmark::Counter(static_cast<double>(retargets) * 60, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CrowdUpdate)->Arg(5)->Arg(25)->Arg(45)->Unit(benchmark::kMicrosecond);

void BM_SamplePosition(benchmark::State& state) {
    NavWorld world;
    std::string error;
    world.Build(Board(), {}, &error);
    Lcg rng;
    Vec3 hit;
    const long long before = gAllocations.load();
    for (auto _ : state) {
        const Vec3 p{rng.Next() * 20 - 10, 0, rng.Next() * 20 - 10};
        benchmark::DoNotOptimize(world.SamplePosition(p, 3, pf::kAllNavAreas, hit));
    }
    state.counters["allocs_per_call"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before),
                                                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SamplePosition);

}  // namespace

BENCHMARK_MAIN();
