// Per-frame cost of the two characters and their beams in play (the steered one running under the stick,
// the partner walking to random goals, the beam on and ray-casting), and heap allocations per frame, whose
// goal is zero in steady play.
#include <benchmark/benchmark.h>

#include <cmath>

#include "alloc_counter.h"
#include "characters/laser.h"
#include "characters/player_control.h"
#include "core/game_manager.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/layers.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

PlayerControl& MakeCharacter(pf::Scene& scene, Enums::PLAYER who, pf::Vec3 at) {
    pf::GameObject& root = scene.CreateObjectForConstruction(who == Enums::PLAYER_1 ? "Boy" : "Girl");
    root.transform().SetPosition(at);
    root.SetTag("Character");
    root.SetLayer(pf::Layers::NameToLayer("Character"));
    root.AddComponent<pf::Rigidbody>();
    pf::CapsuleCollider& body = root.AddComponent<pf::CapsuleCollider>();
    body.radius = 0.3f;
    body.height = 1.6f;
    body.center = {0, 0.8f, 0};
    pf::NavMeshAgent& agent = root.AddComponent<pf::NavMeshAgent>();
    agent.radius = 0.3f;
    agent.speed = 5;
    root.AddComponent<pf::Animator>();
    pf::GameObject& muzzle = scene.CreateObjectForConstruction("Muzzle", &root.transform());
    muzzle.transform().SetLocalPosition({0, 1, 0.4f});
    PlayerControl& pc = root.AddComponent<PlayerControl>();
    pc.player = who;
    pc.speed = 2;
    pc.muzzle = &muzzle.transform();
    pc.layers = pf::Layers::GetMask("Character");
    scene.Awaken(root);
    return pc;
}

// What the beam template makes, built in code: line, an effect of its own and an end effect.
Laser& MakeBeam(pf::Scene& scene, PlayerControl& pc) {
    pf::GameObject& go = scene.CreateObjectForConstruction("Laser", pc.muzzle.Get());
    go.AddComponent<pf::LineRenderer>().material.shader = "Beam";
    go.AddComponent<pf::ParticleSystem>().loop = true;
    pf::GameObject& end = scene.CreateObjectForConstruction("HitEffect", &go.transform());
    end.AddComponent<pf::ParticleSystem>().loop = true;
    Laser& laser = go.AddComponent<Laser>();
    laser.HitEffect = &end;
    laser.layers = pf::Layers::GetMask("Default", "Character", "Enemy");
    scene.Awaken(go);
    pc.laserGO = &go;
    pc.SetLaserScript(&laser);
    laser.DisableLaser();
    return laser;
}

struct Board {
    pf::Engine engine;
    pf::Ref<PlayerControl> boy, girl;

    Board() {
        pf::Scene& scene = engine.scene;
        pf::GameObject& ground = scene.CreateObjectForConstruction("Ground");
        ground.transform().SetPosition({0, -0.1f, 0});
        ground.AddComponent<pf::NavMeshSource>().size = {20, 0.2f, 20};
        ground.AddComponent<pf::BoxCollider>().size = {20, 0.2f, 20};
        scene.Awaken(ground);
        pf::GameObject& camera = scene.CreateObject("Main Camera");
        camera.SetTag("MainCamera");
        camera.AddComponent<pf::Camera>();

        boy = &MakeCharacter(scene, Enums::PLAYER_1, {-2, 0, 0});
        girl = &MakeCharacter(scene, Enums::PLAYER_2, {2, 0, 0});
        GameManager& gm = *GameManager::Instance();
        gm.SetCharacter(Enums::PLAYER_1, boy);
        gm.SetCharacter(Enums::PLAYER_2, girl);
        boy->SetPartnerMuzzle(girl->muzzle);
        boy->SetLookPartner(&girl->transform());
        boy->otherDummy = girl->dummy;
        girl->SetPartnerMuzzle(boy->muzzle);
        girl->SetLookPartner(&boy->transform());
        girl->otherDummy = boy->dummy;
        MakeBeam(scene, *boy).SetPartnerMuzzle(girl->muzzle);
        MakeBeam(scene, *girl).SetPartnerMuzzle(boy->muzzle);
        gm.SetIsGameplay(true);
        gm.SetupPlayer();
    }
};

// The steered character circles slowly so it keeps its partner in sight; the partner keeps picking goals.
void BM_CharactersInPlay(benchmark::State& state) {
    Board b;
    float t = 0;
    auto frame = [&] {
        t += kFrame;
        pf::InputState::Current().SetAxisOverride(std::sin(t), std::cos(t));
        b.engine.Step(kFrame);
    };
    // Warm-up: pools, buffers and the singletons' first lookups.
    for (int i = 0; i < 600; ++i) frame();
    const long long before = gAllocations.load();
    long long beamFrames = 0;
    for (auto _ : state) {
        frame();
        beamFrames += b.boy->laserScript->lineLaser->enabled() ? 1 : 0;
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    // Share of frames with the beam drawn and ray-casting.
    state.counters["beam on"] = benchmark::Counter(double(beamFrames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CharactersInPlay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
