#include "platform/engine.h"

#include <algorithm>
#include <chrono>

#include "platform/assert.h"

namespace pf {

namespace {
Engine* gCurrent = nullptr;
uint64_t gEpoch = 0;
int64_t Now(const FrameTimings& timings) {
    if (timings.clock) return timings.clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
std::vector<ResetHook>& Hooks() {
    static std::vector<ResetHook> hooks;
    return hooks;
}
}  // namespace

void RegisterResetHook(ResetHook hook) {
    Hooks().push_back(hook);
}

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
    PF_ASSERT(gCurrent, "no engine: make a pf::Engine first");
    return *gCurrent;
}

bool Engine::HasCurrent() {
    return gCurrent != nullptr;
}
uint64_t Engine::Epoch() {
    return gEpoch;
}

void Engine::Subscribe(Stage stage, Service& service, ServiceOrder order) {
    auto& list = stages_[size_t(stage)];
    // After every subscriber of the same or an earlier rank: first use never decides the order.
    auto at = std::find_if(list.begin(), list.end(), [&](const Subscriber& s) { return s.order > order; });
    list.insert(at, {&service, order});
}

void Engine::RunStage(Stage stage, FrameTimings* timed) {
    // A copy, kept between frames so it allocates only while it grows: a service made during the walk
    // (first use) may sort itself in anywhere; it steps from the next time its stage comes round.
    walk_.assign(stages_[size_t(stage)].begin(), stages_[size_t(stage)].end());
    const int64_t start = timed ? Now(*timed) : 0;
    for (size_t i = 0; i < walk_.size(); ++i) walk_[i].service->Step(stage);
    if (timed) timed->stage[size_t(stage)] += Now(*timed) - start;
}

void Engine::Step(float realDt) {
    PF_ASSERT(!inFrame_, "Engine::Step called from inside a frame");
    inFrame_ = true;
    scene.BeginWalk();  // nothing may free objects under the frame's feet until it is over
    // Read once: a frame is timed whole or not at all, even if a behaviour changes the pointer meanwhile.
    FrameTimings* const timed = timings;
    const int64_t start = timed ? Now(*timed) : 0;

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
        timed->frame += Now(*timed) - start;
        ++timed->frames;
    }
    scene.EndWalk();
    inFrame_ = false;
}

}  // namespace pf
