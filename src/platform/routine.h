#pragma once
// Routines: behaviour that runs across frames, on C++20 coroutines.
//
//   Routine _Blink(int times) { for (...) { Toggle(); co_await WaitForSeconds{0.5f}; } }
//   StartCoroutine(_Blink(3));   // the first step (up to the first wait) runs inside this call
//
// A routine is owned by the component that started it and is stopped (its frame destroyed) when that
// component's object leaves the active hierarchy or is destroyed. `co_await Child()` runs a nested routine
// to its end. Coroutine frames come from a pool, so starting a routine in steady play does not hit the heap.
//
// Write routines as member functions or free functions taking values. Never as a capturing lambda, and never
// with reference parameters: both dangle once the routine outlives the call that made it.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <utility>
#include <vector>

#include "platform/compat.h"
#include "platform/object.h"

namespace pf {

class Component;
struct RoutineState;

// Frame storage for coroutines: size classes with free lists, never returned to the heap.
class RoutineFramePool {
public:
    static void* Allocate(size_t size);
    static void Free(void* p, size_t size);
    // Grows every class up to `maxSize` bytes to `count` frames (free or in use), so that up to that many
    // routines of a size at once reach no heap. For the start of play; never shrinks.
    static void Reserve(size_t count, size_t maxSize);
};

class Routine {
public:
    struct promise_type {
        RoutineState* root = nullptr;           // bookkeeping of the top-level routine this frame runs under
        coro::coroutine_handle<> continuation;  // the parent awaiting this one, if nested

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            coro::coroutine_handle<> await_suspend(coro::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        // The game raises no exceptions; one escaping a routine is a programmer error.
        void unhandled_exception() { std::terminate(); }

        static void* operator new(size_t size) { return RoutineFramePool::Allocate(size); }
        static void operator delete(void* p, size_t size) { RoutineFramePool::Free(p, size); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    ~Routine() { Reset(); }

    // Awaiting a routine runs it nested, to its end, then resumes the awaiting one.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    coro::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

    Handle Release() {
        Handle h = h_;
        h_ = {};
        return h;
    }
    explicit operator bool() const { return bool(h_); }

private:
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// A handle to a started top-level routine; reads as not running once it has ended or been stopped.
struct RoutineHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
};

enum class WaitKind : uint8_t { None, NextFrame, ScaledSeconds, RealSeconds, PhysicsStep, RoutineEnd };

// Awaitables. Each records its wait on the top-level routine and suspends it.
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};
// Resume on the next frame.
struct NextFrame : WaitBase {
    void await_suspend(Routine::Handle h) const noexcept;
};
// Resume once `seconds` of scaled game time have passed (never earlier than the next frame).
struct WaitForSeconds : WaitBase {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
    void await_suspend(Routine::Handle h) const noexcept;
};
// Resume once `seconds` of real time have passed, whatever the time scale.
struct WaitForSecondsRealtime : WaitBase {
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    void await_suspend(Routine::Handle h) const noexcept;
};
// Resume after the next physics step.
struct WaitForFixedUpdate : WaitBase {
    void await_suspend(Routine::Handle h) const noexcept;
};
// Resume once another top-level routine has ended (at once if it already has).
struct WaitForRoutine {
    RoutineHandle other;
    explicit WaitForRoutine(RoutineHandle h) : other(h) {}
    bool await_ready() const noexcept { return !other.IsRunning(); }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Bookkeeping of one top-level routine. Slots have stable addresses and a generation.
struct RoutineState {
    Routine::Handle top;
    Routine::Handle leaf;  // the innermost frame, the one to resume
    ObjectId owner;        // component
    ObjectId ownerObject;  // its game object
    WaitKind wait = WaitKind::None;
    double until = 0;
    uint64_t afterFrame = 0;
    uint64_t afterFixedStep = 0;
    RoutineHandle waitingOn;
    uint32_t index = 0;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
    bool running = false;
    bool stopRequested = false;
    bool live = false;
};

// Owns every top-level routine of the engine and resumes them at the frame loop's routine stages.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    static RoutineScheduler* Current();

    RoutineHandle Start(Component& owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(const Component& owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t LiveCount() const { return live_.size(); }
    // Room for `count` routines at once in the scheduler's own lists (for the start of play).
    void Reserve(size_t count);
    // The live routines in start order, for checks that read their owners. Valid until the next start/stop.
    std::span<const RoutineState* const> Live() const { return {live_.data(), live_.size()}; }

    // Frame stages: after each physics step, and once per frame after Update.
    void ResumeAfterPhysicsStep();
    void ResumeFrame();

    RoutineState* StateOf(RoutineHandle h) const;
    uint64_t fixedStepCount = 0;  // physics steps completed, advanced by the engine

private:
    enum class Phase { Fixed, Frame };
    void ResumePhase(Phase phase);
    bool Ready(const RoutineState& s, Phase phase) const;
    void RunStep(RoutineState& s);
    void Release(RoutineState& s);
    RoutineState& Acquire();

    std::vector<RoutineState*> slots_;  // index -> state, index 0 unused
    std::vector<std::vector<RoutineState>> chunks_;
    uint32_t freeHead_ = 0;
    std::vector<RoutineState*> live_;  // in start order
    std::vector<std::pair<RoutineState*, uint32_t>> resumeBuffer_;
};

}  // namespace pf
