// Per-frame cost of the scene-side physics and navigation on a board like the game's (2 characters,
// 45 enemies), beside the raw worlds doing the same work, and heap allocations per frame (the goal is zero).
// clang-format off
// The physics world's header goes before the components' (see physics.h).
#include "platform/physics_world.h"
// clang-format on

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "platform/engine.h"
#include "platform/nav_world.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace {

using pf::Vec3;

// Both members of each pair of benchmarks, through the scene and on the raw world, use this count,
// so a change here keeps their figures comparable.
constexpr int kEnemies = 45;
// Length of a physics step in seconds: both physics benchmarks advance their motion by it, while
// the navigation ones run on kFrame.
constexpr float kStep = 0.02f;
constexpr float kFrame = 1.f / 60.f;

const int kEnemyLayer = pf::Layers::NameToLayer("Enemy");
const int kCharacterLayer = pf::Layers::NameToLayer("Character");

// Where enemy i stands at time t: rings of walkers around the board's middle.
Vec3 EnemyAt(int i, float t) {
    // Five rings with radii from 2 to 8, so everyone stays over the ground, which reaches 10 from
    // the middle. For example, i = 7 gives 7 % 5 = 2 and a radius of 5, starting at angle 4.9; all
    // the rings turn at half a radian per second.
    const float radius = 2.f + float(i % 5) * 1.5f;
    const float angle = float(i) * 0.7f + t * 0.5f;
    return {radius * std::cos(angle), 0, radius * std::sin(angle)};
}

// Expects `before` to be read after the warm-up, and the call to come right after the measured
// loop, because the counter is read again here. kAvgIterations divides the difference by the
// number of iterations, so one allocation in 100 frames shows as 0.01.
void ReportAllocations(benchmark::State& state, long long before) {
    state.counters["allocs/frame"] =
        benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}

// ---------------------------------------------------------------------------------------------------------
// Physics: ground, 2 dynamic characters steered by velocity, 45 enemy triggers moved by their transforms.

struct PhysicsScene {
    pf::Engine engine;
    // Plain pointers to components that live in the engine's scene; they hold only while no object
    // is destroyed.
    std::vector<pf::Rigidbody*> characters;
    std::vector<pf::Transform*> enemies;
    float t = 0;

    PhysicsScene() {
        pf::Scene& scene = engine.scene;
        pf::GameObject& ground = scene.CreateObject("ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        // The size is the full extent: 1 high and centred at y -0.5, the box has its top at y 0,
        // where the characters and enemies stand.
        ground.AddComponent<pf::BoxCollider>().size = {20, 1, 20};
        ground.GetComponent<pf::BoxCollider>()->RefreshShape();
        for (int i = 0; i < 2; ++i) {
            pf::GameObject& go = scene.CreateObject("character");
            go.SetLayer(kCharacterLayer);
            // The capsule is 1.8 high with its centre at 0.9, so its lowest point is the object's
            // own position: it starts 0.01 above the ground instead of inside it.
            go.transform().SetPosition({i == 0 ? -3.f : 3.f, 0.01f, 0});
            auto& capsule = go.AddComponent<pf::CapsuleCollider>();
            capsule.radius = 0.4f;
            capsule.height = 1.8f;
            capsule.center = {0, 0.9f, 0};
            capsule.RefreshShape();
            characters.push_back(&go.AddComponent<pf::Rigidbody>());
        }
        for (int i = 0; i < kEnemies; ++i) {
            pf::GameObject& go = scene.CreateObject("enemy");
            go.SetLayer(kEnemyLayer);
            go.transform().SetPosition(EnemyAt(i, 0));
            auto& sphere = go.AddComponent<pf::SphereCollider>();
            sphere.isTrigger = true;
            sphere.radius = 0.6f;
            // With radius 0.6 around y 0.9 the trigger spans 0.3 to 1.5, clear of the ground but
            // at the height of the characters' capsules.
            sphere.center = {0, 0.9f, 0};
            sphere.RefreshShape();
            enemies.push_back(&go.transform());
        }
    }

    // What the game does between two steps: agents move the enemies, the steered characters run.
    void Drive() {
        // Time moves on before the poses are set, so each call places the enemies one step further
        // along their rings.
        t += kStep;
        for (int i = 0; i < kEnemies; ++i) enemies[size_t(i)]->SetPosition(EnemyAt(i, t));
        for (size_t i = 0; i < characters.size(); ++i) {
            const float a = t * 0.8f + float(i) * 3.f;
            // The vertical speed is read back and kept, so steering does not cancel what gravity
            // and the ground contact did to it. Only the horizontal part is replaced: 2 units per
            // second on a heading that turns 0.8 radians per second.
            const Vec3 v = characters[i]->velocity();
            characters[i]->SetVelocity({2.f * std::cos(a), v.y, 2.f * std::sin(a)});
        }
    }
};

// Runs the two physics stages by hand instead of a whole engine step, so the other systems stay
// out of the figure. The cost of Drive is inside the timed loop, as the same moves are in
// BM_PhysicsWorldStep.
void BM_PhysicsSystemStep(benchmark::State& state) {
    PhysicsScene s;
    pf::PhysicsSystem& physics = s.engine.Get<pf::PhysicsSystem>();
    for (int i = 0; i < 100; ++i) {  // warm up: contacts, pair caches, scratch buffers
        s.Drive();
        physics.Step(pf::Stage::BeforePhysics);
        physics.Step(pf::Stage::AfterPhysics);
    }
    const long long before = gAllocations.load();
    for (auto _ : state) {
        s.Drive();
        physics.Step(pf::Stage::BeforePhysics);
        physics.Step(pf::Stage::AfterPhysics);
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_PhysicsSystemStep);

// The same bodies and moves straight on the world, without the scene: the cost the binding layer adds
// is the difference.
void BM_PhysicsWorldStep(benchmark::State& state) {
    pf::PhysicsWorld world;
    pf::ColliderDesc ground;
    // Half extents here, against the full size a BoxCollider takes: {10, 0.5, 10} is the same
    // ground as {20, 1, 20}.
    ground.shape = pf::Shape::Box({10, 0.5f, 10});
    world.Create(ground, {0, -0.5f, 0});
    std::vector<pf::BodyId> characters, enemies;
    for (int i = 0; i < 2; ++i)
        characters.push_back(
            world.Create(pf::CharacterBody(0.4f, 1.8f, kCharacterLayer, 0), {i == 0 ? -3.f : 3.f, 0.01f, 0}));
    // Radius, centre, trigger flag and layer repeat those in PhysicsScene; change both together,
    // or the difference between the two benchmarks no longer measures the binding layer alone.
    for (int i = 0; i < kEnemies; ++i) {
        pf::ColliderDesc enemy;
        enemy.shape = pf::Shape::Sphere(0.6f);
        enemy.center = {0, 0.9f, 0};
        enemy.isTrigger = true;
        enemy.layer = kEnemyLayer;
        enemies.push_back(world.Create(enemy, EnemyAt(i, 0)));
    }
    float t = 0;
    auto frame = [&] {
        t += kStep;
        for (int i = 0; i < kEnemies; ++i)
            world.SetTransform(enemies[size_t(i)], EnemyAt(i, t), {1, 0, 0, 0});
        for (size_t i = 0; i < characters.size(); ++i) {
            const float a = t * 0.8f + float(i) * 3.f;
            const Vec3 v = world.GetLinearVelocity(characters[i]);
            world.SetLinearVelocity(characters[i], {2.f * std::cos(a), v.y, 2.f * std::sin(a)});
        }
        world.Step(kStep);
        // Poses and contacts are read back so that the raw figure includes fetching the results,
        // and DoNotOptimize keeps the compiler from dropping the reads.
        for (pf::BodyId c : characters) benchmark::DoNotOptimize(world.GetTransform(c));
        benchmark::DoNotOptimize(world.BeganContacts().size());
    };
    for (int i = 0; i < 100; ++i) frame();
    const long long before = gAllocations.load();
    for (auto _ : state) frame();
    ReportAllocations(state, before);
}
BENCHMARK(BM_PhysicsWorldStep);

// ---------------------------------------------------------------------------------------------------------
// Navigation: a 20 x 20 board with a few crates, 45 agents re-aiming at a character every half second.

const Vec3 kCrates[] = {{-6, 0, -6}, {3, 0, -6}, {0, 0, 0}, {-5, 0, 5}, {6, 0, 6}};

// Opposite corners in turn, so each new round sends the agents back across the board, past the
// crates.
Vec3 TargetAt(int round) {
    return round % 2 == 0 ? Vec3(-8, 0, 8) : Vec3(8, 0, -8);
}
// Nine columns 2.2 apart and rows 4 apart, by integer division: i = 44 is column 8, row 4, at x
// 8.6 and z 7. More than 45 agents would start a sixth row at z 11, off the board.
Vec3 AgentStart(int i) {
    return {-9.f + float(i % 9) * 2.2f, 0, -9.f + float(i / 9) * 4.f};
}

// For the raw world only. Speed and radius must match what BM_NavigationSystemUpdate sets on its
// components.
pf::AgentParams EnemyParams() {
    pf::AgentParams p;
    p.speed = 2.f;
    p.acceleration = 8;
    p.radius = 0.4f;
    p.obstacleAvoidance = pf::ObstacleAvoidance::Low;  // the component's default
    return p;
}

void BM_NavigationSystemUpdate(benchmark::State& state) {
    pf::Engine engine;
    pf::Scene& scene = engine.scene;
    auto source = [&](Vec3 at, Vec3 size, pf::NavMeshSource::Kind kind) {
        pf::GameObject& go = scene.CreateObject("source");
        // The object stays inactive until its fields are set, so the component first becomes
        // active with its final size and kind. The agents below are made the same way.
        go.SetActive(false);
        go.transform().SetPosition(at);
        auto& s = go.AddComponent<pf::NavMeshSource>();
        s.size = size;
        s.kind = kind;
        go.SetActive(true);
    };
    source({0, -0.5f, 0}, {20, 1, 20}, pf::NavMeshSource::Kind::Walkable);
    // Crates are 1 high, so raising the centre by 0.5 rests them on the ground's top at y 0.
    for (const Vec3& c : kCrates)
        source(c + Vec3(0, 0.5f, 0), {1.5f, 1, 1.5f}, pf::NavMeshSource::Kind::Obstacle);
    std::vector<pf::NavMeshAgent*> agents;
    for (int i = 0; i < kEnemies; ++i) {
        pf::GameObject& go = scene.CreateObject("enemy");
        go.SetActive(false);
        go.transform().SetPosition(AgentStart(i));
        auto& agent = go.AddComponent<pf::NavMeshAgent>();
        agent.speed = 2.f;
        agent.radius = 0.4f;
        go.SetActive(true);
        agents.push_back(&agent);
    }
    pf::NavigationSystem& nav = engine.Get<pf::NavigationSystem>();
    // The navigation stage is called directly, without engine.Step, so the frame's length is set
    // by hand.
    engine.clock.deltaTime = kFrame;
    int frame = 0;
    auto step = [&] {
        // Thirty frames of 1/60 s make the half second: frame 0 aims at round 0, frame 30 at round
        // 1, frame 60 back at the first corner. The re-aiming frames are timed with the rest, so
        // the result averages them in.
        if (frame % 30 == 0)
            for (pf::NavMeshAgent* a : agents) a->SetDestination(TargetAt(frame / 30));
        ++frame;
        nav.Step(pf::Stage::BeforeUpdate);
    };
    for (int i = 0; i < 100; ++i) step();
    const long long before = gAllocations.load();
    for (auto _ : state) step();
    ReportAllocations(state, before);
}
BENCHMARK(BM_NavigationSystemUpdate);

void BM_NavWorldUpdate(benchmark::State& state) {
    pf::NavWorld world;
    pf::NavBuildInput input;
    // Centre and half extents, where NavMeshSource takes full sizes; the crates' 0.75 is likewise
    // half of 1.5.
    input.walkable.push_back({{0, -0.5f, 0}, {10, 0.5f, 10}});
    for (const Vec3& c : kCrates) input.obstacles.push_back({c + Vec3(0, 0.5f, 0), {0.75f, 0.5f, 0.75f}});
    std::string error;
    // With no mesh there is nothing for the agents to walk on, so a failed build ends the
    // benchmark with its error instead of a figure.
    if (!world.Build(input, {}, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<pf::AgentId> agents;
    for (int i = 0; i < kEnemies; ++i) agents.push_back(world.AddAgent(EnemyParams(), AgentStart(i)));
    int frame = 0;
    auto step = [&] {
        if (frame % 30 == 0)
            for (pf::AgentId a : agents) world.SetDestination(a, TargetAt(frame / 30));
        ++frame;
        world.Update(kFrame);
        // Each position is read back, so the raw figure covers getting the result out as well as
        // the update.
        for (pf::AgentId a : agents) benchmark::DoNotOptimize(world.Position(a));
    };
    for (int i = 0; i < 100; ++i) step();
    const long long before = gAllocations.load();
    for (auto _ : state) step();
    ReportAllocations(state, before);
}
BENCHMARK(BM_NavWorldUpdate);

}  // namespace

// Supplies main, which makes this file an executable of its own with its own copy of the
// allocation counter.
BENCHMARK_MAIN();
