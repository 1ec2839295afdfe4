// Physics world costs on a board like the game's: steps, masked rays, sphere overlaps, and heap
// allocations per step (the goal is zero).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

// Every heap allocation in the process is counted, Bullet's malloc included.
#include "alloc_counter.h"
#include "platform/physics_world.h"

namespace {

using pf::BodyId;
using pf::Layers;
using pf::PhysicsWorld;
using pf::Quat;
using pf::Vec3;

// Simulated seconds per step, so 50 steps make one second of board time.
constexpr float kStep = 0.02f;
constexpr int kCapsules = 20;
constexpr int kBoxes = 40;

// A 20 x 20 board, 20 characters running on it, 40 box enemies walking circles among them (moved by
// SetTransform each step, as the binding layer will), a few pick-up triggers.
struct Board {
    PhysicsWorld world;
    std::vector<BodyId> capsules, boxes;
    // Simulated time in seconds. Box positions and capsule headings both derive from it, so each
    // run replays the same motion.
    float t = 0;

    Board() {
        pf::ColliderDesc ground;
        // The sizes are half extents: 10 gives the 20-unit side, and 0.5 with the centre at y =
        // -0.5 puts the top face at y = 0.
        ground.shape = pf::Shape::Box({10, 0.5f, 10});
        ground.layer = Layers::NameToLayer("Ground");
        world.Create(ground, {0, -0.5f, 0});
        for (int i = 0; i < kCapsules; ++i) {
            // Five columns by four rows, 4 units apart: i = 7 gives column 2, row 1, so x = 0 and
            // z = -4.
            const Vec3 at{-8.f + 4.f * (i % 5), 0.01f, -8.f + 4.f * (i / 5)};
            capsules.push_back(
                world.Create(pf::CharacterBody(0.4f, 1.8f, Layers::NameToLayer("Character"), i), at));
        }
        for (int i = 0; i < kBoxes; ++i) {
            pf::ColliderDesc enemy;
            enemy.shape = pf::Shape::Box({0.4f, 0.9f, 0.4f});
            enemy.type = pf::BodyType::Kinematic;
            enemy.layer = Layers::NameToLayer("Enemy");
            boxes.push_back(world.Create(enemy, BoxPosition(i, 0)));
        }
        for (int i = 0; i < 4; ++i) {
            pf::ColliderDesc pickUp;
            pickUp.shape = pf::Shape::Sphere(0.5f);
            pickUp.isTrigger = true;
            pickUp.layer = Layers::NameToLayer("PickUp");
            world.Create(pickUp, {-6.f + 4.f * i, 0.5f, 1});
        }
        // 100 steps cover two simulated seconds, so measuring starts with t near 2. This must stay
        // last, since StepOnce indexes the full capsule and box lists.
        for (int i = 0; i < 100; ++i) StepOnce();  // settle and grow every buffer
    }

    static Vec3 BoxPosition(int i, float time) {
        // 40 boxes times 0.157 is about 6.28 radians, which spreads them around one full turn. All
        // of them turn at half a radian per second.
        const float a = time * 0.5f + static_cast<float>(i) * 0.157f;
        // Four rings of radius 3, 4.5, 6 and 7.5, all inside the ground's half side of 10.
        const float r = 3.f + static_cast<float>(i % 4) * 1.5f;
        return {r * std::cos(a), 0.9f, r * std::sin(a)};
    }

    void StepOnce() {
        t += kStep;
        for (int i = 0; i < kBoxes; ++i) world.SetTransform(boxes[i], BoxPosition(i, t), Quat{1, 0, 0, 0});
        for (int i = 0; i < kCapsules; ++i) {
            const float a = t + static_cast<float>(i);
            const Vec3 v = world.GetLinearVelocity(capsules[i]);
            // The heading turns one radian per second at speed 3. Vertical velocity is carried
            // over, because writing zero would cancel any fall in progress.
            world.SetLinearVelocity(capsules[i], {3 * std::cos(a), v.y, 3 * std::sin(a)});
        }
        world.Step(kStep);
        benchmark::DoNotOptimize(world.BeganContacts().data());
    }
};

void BM_Step(benchmark::State& state) {
    Board board;
    // Read after the board is built and settled, so setup allocations stay out of the per-step
    // figure.
    const long long before = gAllocations.load();
    for (auto _ : state) board.StepOnce();
    state.counters["allocs/step"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before),
                                                       benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Step)->Unit(benchmark::kMicrosecond);

// A fresh world, its scratch step included: paid once per board loaded.
void BM_CreateWorld(benchmark::State& state) {
    for (auto _ : state) {
        pf::PhysicsWorld world(256);
        // The world is destroyed at the end of each pass, so the time includes teardown.
        benchmark::DoNotOptimize(&world);
    }
}
BENCHMARK(BM_CreateWorld)->Unit(benchmark::kMicrosecond);

void BM_RaycastMasked(benchmark::State& state) {
    Board board;
    const uint32_t mask = Layers::GetMask("Enemy");
    const long long before = gAllocations.load();
    int i = 0;
    for (auto _ : state) {
        // 64 directions at 0.098 radians make nearly a full turn, then repeat.
        const float a = static_cast<float>(i++ % 64) * 0.098f;
        pf::BodyHit hit;
        benchmark::DoNotOptimize(
            board.world.Raycast({0, 1, 0}, {std::cos(a), 0, std::sin(a)}, 20, mask, hit));
    }
    state.counters["allocs/ray"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RaycastMasked);

void BM_OverlapSphere(benchmark::State& state) {
    Board board;
    const uint32_t mask = Layers::GetMask("Enemy");
    // Fixed storage reused by each query, so the benchmark itself needs no heap for results.
    std::array<BodyId, 32> out{};
    const long long before = gAllocations.load();
    int i = 0;
    for (auto _ : state) {
        // The sphere's centre circles the origin at distance 4. With radius 3 it spans distances 1
        // to 7, so it sweeps through several box rings.
        const float a = static_cast<float>(i++ % 64) * 0.098f;
        benchmark::DoNotOptimize(
            board.world.OverlapSphere({4 * std::cos(a), 0.5f, 4 * std::sin(a)}, 3, mask, out));
    }
    state.counters["allocs/query"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before),
                                                        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OverlapSphere);

}  // namespace

BENCHMARK_MAIN();
