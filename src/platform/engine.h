#pragma once
// The engine: one scene, its clocks, routines and services, and the frame loop that drives them.
//
// Exactly one Engine is current at a time (the newest one made); tests make a fresh one per case.
// Services (physics, navigation, tweens, audio, input, ...) are created on first use and step at the
// stage they registered for; services that share a stage step in the order of ServiceOrder below, whatever
// order they were first used in.
//
// One frame, Engine::Step:
//   BeginFrame services (input, then UI events)
//   for each physics step that fits the frame's scaled time:
//       Start for new components, FixedUpdate, BeforePhysics (the physics world steps),
//       AfterPhysics (contacts: OnTriggerEnter; then due resource requests), routines waiting for a step
//   Start for new components, BeforeUpdate (navigation agents), Update, routines, AfterUpdate (tweens),
//   LateUpdate, AfterLate (audio), deferred destruction (OnDisable, OnDestroy), EndFrame.
// While a frame runs, Scene::DestroyImmediate is refused (use Scene::Destroy).
#include <cstdint>
#include <memory>
#include <typeindex>
#include <vector>

#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace pf {

enum class Stage : uint8_t {
    BeginFrame,     // input polling and frame setup, before any game code
    BeforePhysics,  // each physics step: after FixedUpdate, the world reads its bodies and steps
    AfterPhysics,   // each physics step: contacts are delivered
    BeforeUpdate,   // agents move before the behaviours look at them
    AfterUpdate,    // after the routines: tweens
    AfterLate,      // cameras, audio, the state that a renderer reads
    EndFrame,       // after destruction has been flushed
    Count
};

// Where a service steps among the others of its stage: lower first; equal ranks in subscription order.
enum class ServiceOrder : uint8_t {
    Input,       // BeginFrame: devices are read ...
    UIEvents,    // BeginFrame: ... before presses are dispatched to widgets
    Physics,     // BeforePhysics: the world steps; AfterPhysics: contacts are delivered ...
    Resources,   // AfterPhysics: ... before requests due this step complete
    Navigation,  // BeforeUpdate
    Tweens,      // AfterUpdate
    Audio,       // AfterLate
    Other,       // services without a place of their own: after the named ones
};

class Service {
public:
    virtual ~Service() = default;
    virtual void Step(Stage stage) = 0;
};

// Where frames spent their time: steady-clock nanoseconds summed over every frame stepped while
// Engine::timings points here (benchmarks, profiling). Costs a pair of clock reads per stage; the frame
// does the same work either way and nothing allocates.
struct FrameTimings {
    int64_t stage[size_t(Stage::Count)] = {};  // the services subscribed to each stage
    int64_t frame = 0;                         // whole frames, stages included
    int64_t frames = 0;
    int64_t fixedSteps = 0;
    // The clock read, in nanoseconds: the steady clock when null. A test gives one that only its own work
    // moves, so what it checks does not depend on how busy the machine is.
    int64_t (*clock)() = nullptr;
    // The rest of the frame: the game's own moments (starts, fixed updates, updates, late updates),
    // routines and deferred destruction.
    int64_t Behaviour() const {
        int64_t rest = frame;
        for (int64_t s : stage) rest -= s;
        return rest;
    }
    void Clear() { *this = FrameTimings{.clock = clock}; }
};

// Hooks called when an engine is made, so process-wide statics (singletons, caches) start clean.
using ResetHook = void (*)();
void RegisterResetHook(ResetHook hook);

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();
    // Counts engines made in this process; process-wide statics compare it to know they are stale.
    static uint64_t Epoch();

    // One frame of `realDt` real seconds: the named stages in order.
    void Step(float realDt = 1.f / 60.f);
    // Runs frames until `predicate()` holds or `maxFrames` pass; answers whether it held.
    template <class Pred>
    bool StepUntil(Pred&& predicate, int maxFrames, float realDt = 1.f / 60.f) {
        for (int i = 0; i < maxFrames; ++i) {
            if (predicate()) return true;
            Step(realDt);
        }
        return predicate();
    }

    // The service of type T, made on first use. T needs a constructor taking (Engine&).
    template <class T>
    T& Get() {
        for (auto& e : services_)
            if (e.type == std::type_index(typeid(T))) return static_cast<T&>(*e.service);
        auto s = std::make_unique<T>(*this);
        T& ref = *s;
        services_.push_back({std::type_index(typeid(T)), std::move(s)});
        return ref;
    }
    template <class T>
    T* Find() {
        for (auto& e : services_)
            if (e.type == std::type_index(typeid(T))) return static_cast<T*>(e.service.get());
        return nullptr;
    }
    // Services step at the stages they subscribe to, by `order` (see ServiceOrder), then subscription order.
    void Subscribe(Stage stage, Service& service, ServiceOrder order = ServiceOrder::Other);
    bool inFrame() const { return inFrame_; }

    // Not owned; null (the default) times nothing.
    FrameTimings* timings = nullptr;
    Clock clock;
    RoutineScheduler routines;
    Scene scene;

private:
    void RunStage(Stage stage, FrameTimings* timed);
    struct Entry {
        std::type_index type;
        std::unique_ptr<Service> service;
    };
    std::vector<Entry> services_;
    struct Subscriber {
        Service* service;
        ServiceOrder order;
    };
    std::vector<Subscriber> stages_[size_t(Stage::Count)];
    std::vector<Subscriber> walk_;
    Engine* previous_ = nullptr;
    bool inFrame_ = false;
};

}  // namespace pf
