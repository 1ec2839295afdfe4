#include "platform/engine.h"

#include <cassert>
#include <chrono>

namespace pf {

namespace {
Engine* gCurrent = nullptr;
uint64_t gEpoch = 0;
int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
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

void Engine::RunStage(Stage stage, FrameTimings* timed) {
    auto& list = stages_[size_t(stage)];
    if (timed == nullptr) {
        for (size_t i = 0; i < list.size(); ++i) list[i]->Step(stage);
        return;
    }
    const int64_t start = Now();
    for (size_t i = 0; i < list.size(); ++i) list[i]->Step(stage);
    timed->stage[size_t(stage)] += Now() - start;
}

void Engine::Step(float realDt) {
    assert(!inFrame_ && "Engine::Step called from inside a frame");
    inFrame_ = true;
    // Read once: a frame is timed whole or not at all, even if a behaviour changes the pointer meanwhile.
    FrameTimings* const timed = timings;
    const int64_t start = timed ? Now() : 0;

    // Clocks and input.
    clock.BeginFrame(realDt);
    RunStage(Stage::BeginFrame, timed);

    // Physics steps that fit into this frame's scaled time.
    while (clock.NextFixedStep()) {
        clock.inFixedStep = true;
        scene.RunStarts();
        scene.RunFixedUpdate();
        RunStage(Stage::BeforePhysics, timed);
        RunStage(Stage::AfterPhysics, timed);
        ++routines.fixedStepCount;
        if (timed) ++timed->fixedSteps;
        clock.inFixedStep = false;
        routines.ResumeAfterPhysicsStep();
    }

    // Per-frame behaviour.
    scene.RunStarts();
    RunStage(Stage::BeforeUpdate, timed);
    scene.RunUpdate();
    routines.ResumeFrame();
    RunStage(Stage::AfterUpdate, timed);
    scene.RunLateUpdate();
    RunStage(Stage::AfterLate, timed);

    // Deferred destruction, then the frame is over.
    scene.FlushDestroyed();
    RunStage(Stage::EndFrame, timed);
    if (timed) {
        timed->frame += Now() - start;
        ++timed->frames;
    }
    inFrame_ = false;
}

}  // namespace pf
