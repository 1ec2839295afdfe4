#include "platform/engine.h"

#include <cassert>

namespace pf {

namespace {
Engine* gCurrent = nullptr;
uint64_t gEpoch = 0;
std::vector<ResetHook>& Hooks() {
    static std::vector<ResetHook> hooks;
    return hooks;
}
}  // namespace

void RegisterResetHook(ResetHook hook) { Hooks().push_back(hook); }

Engine::Engine() : previous_(gCurrent) {
    gCurrent = this;
    ++gEpoch;
    for (ResetHook h : Hooks()) h();
}

Engine::~Engine() {
    // Objects go first, while routines and services can still be told about them.
    scene.Clear();
    services_.clear();
    gCurrent = previous_;
}

Engine& Engine::Current() {
    assert(gCurrent && "no engine: make a pf::Engine first");
    return *gCurrent;
}

bool Engine::HasCurrent() { return gCurrent != nullptr; }
uint64_t Engine::Epoch() { return gEpoch; }

void Engine::Subscribe(Stage stage, Service& service) { stages_[size_t(stage)].push_back(&service); }

void Engine::RunStage(Stage stage) {
    auto& list = stages_[size_t(stage)];
    for (size_t i = 0; i < list.size(); ++i) list[i]->Step(stage);
}

void Engine::Step(float realDt) {
    assert(!inFrame_ && "Engine::Step called from inside a frame");
    inFrame_ = true;

    // Clocks and input.
    clock.BeginFrame(realDt);
    RunStage(Stage::BeginFrame);

    // Physics steps that fit into this frame's scaled time.
    while (clock.NextFixedStep()) {
        clock.inFixedStep = true;
        scene.RunStarts();
        scene.RunFixedUpdate();
        RunStage(Stage::BeforePhysics);
        RunStage(Stage::AfterPhysics);
        ++routines.fixedStepCount;
        clock.inFixedStep = false;
        routines.ResumeAfterPhysicsStep();
    }

    // Per-frame behaviour.
    scene.RunStarts();
    RunStage(Stage::BeforeUpdate);
    scene.RunUpdate();
    routines.ResumeFrame();
    RunStage(Stage::AfterUpdate);
    scene.RunLateUpdate();
    RunStage(Stage::AfterLate);

    // Deferred destruction, then the frame is over.
    scene.FlushDestroyed();
    RunStage(Stage::EndFrame);
    inFrame_ = false;
}

}  // namespace pf
