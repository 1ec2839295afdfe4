/*
 * Runs coroutines across frames. Start takes over a coroutine's frame, gives it a slot and runs it
 * to its first wait; each wait then writes its condition and the innermost frame into the slot,
 * and ResumePhase later resumes the slots whose condition holds. Nested routines share the slot of
 * the top one and hand control to each other directly, so the scheduler sees one entry per started
 * routine. Slots and frames are recycled through free lists, and a generation number tells a
 * slot's current routine from earlier ones.
 */
#include "platform/routine.h"

#include <algorithm>
#include <new>

#include "platform/assert.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace pf {

// ---------------------------------------------------------------------------------------------------------
// Frame pool: power-of-two classes from 64 bytes to 16 KiB; bigger frames use the heap.

namespace {
constexpr size_t kMinClass = 6;   // 64 bytes
constexpr size_t kMaxClass = 14;  // 16 KiB
struct FreeNode {
    FreeNode* next;
};
FreeNode* gFree[kMaxClass + 1] = {};
size_t gMade[kMaxClass + 1] = {};  // frames of each class taken from the heap so far

// Rounds up to the exponent of the block size: 64 gives 6, 100 gives 7 (128 bytes), and 16385
// gives 15, which is past kMaxClass and goes to the heap.
size_t ClassOf(size_t size) {
    size_t c = kMinClass;
    while ((size_t(1) << c) < size) ++c;
    return c;
}

RoutineScheduler* gScheduler = nullptr;
}  // namespace

void* RoutineFramePool::Allocate(size_t size) {
    const size_t c = ClassOf(size);
    if (c > kMaxClass) return ::operator new(size);
    if (FreeNode* n = gFree[c]) {
        gFree[c] = n->next;
        return n;
    }
    ++gMade[c];
    // Takes the full class size, not `size`, so the block can later serve any frame of its class.
    return ::operator new(size_t(1) << c);
}

// gMade counts frames in use as well as free ones, so only the shortfall is made. Reserve(10, 200)
// with 3 frames already made in class 7 adds 7 there, and fills classes 6 and 8 to 10 likewise.
void RoutineFramePool::Reserve(size_t count, size_t maxSize) {
    const size_t top = std::min(ClassOf(maxSize), kMaxClass);
    for (size_t c = kMinClass; c <= top; ++c)
        for (; gMade[c] < count; ++gMade[c]) {
            auto* n = static_cast<FreeNode*>(::operator new(size_t(1) << c));
            n->next = gFree[c];
            gFree[c] = n;
        }
}

// `size` must be the one given to Allocate, since the class is worked out again from it. The link
// is written into the dead frame's own first bytes.
void RoutineFramePool::Free(void* p, size_t size) {
    const size_t c = ClassOf(size);
    if (c > kMaxClass) {
        ::operator delete(p);
        return;
    }
    auto* n = static_cast<FreeNode*>(p);
    n->next = gFree[c];
    gFree[c] = n;
}

// ---------------------------------------------------------------------------------------------------------
// Routine and awaiters

coro::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    coro::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        // The parent becomes the frame to resume before it runs on, because the finished child's
        // frame may be destroyed from there.
        if (p.root) p.root->leaf = Routine::Handle::from_address(p.continuation.address());
        return p.continuation;
    }
    // A top-level routine has no parent: control returns to RunStep, which finds the frame done
    // and releases it.
    return coro::noop_coroutine();
}

// Links the child to the parent's slot and starts it by returning its handle, within the same
// resume. The child is now the leaf, so later resumes go straight to it and not to the waiting
// parent.
coro::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    promise_type& child = h_.promise();
    child.root = parent.promise().root;
    child.continuation = parent;
    if (child.root) child.root->leaf = h_;
    return h_;
}

namespace {
RoutineState& RootOf(Routine::Handle h) {
    PF_ASSERT(h.promise().root, "routine awaited outside a started routine: start it with StartCoroutine");
    return *h.promise().root;
}
void Suspend(Routine::Handle h, WaitKind kind) {
    RoutineState& s = RootOf(h);
    s.leaf = h;
    s.wait = kind;
    s.afterFrame = Time::FrameCount();
}
}  // namespace

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    Suspend(h, WaitKind::NextFrame);
}

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
    Suspend(h, WaitKind::ScaledSeconds);
    // A deadline, not a countdown: 0.5 seconds awaited at game time 10 gives 10.5, which Ready
    // compares with the clock.
    RootOf(h).until = Time::GameTime() + double(seconds);
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const noexcept {
    Suspend(h, WaitKind::RealSeconds);
    RootOf(h).until = Time::UnscaledTime() + double(seconds);
}

void WaitForFixedUpdate::await_suspend(Routine::Handle h) const noexcept {
    Suspend(h, WaitKind::PhysicsStep);
    if (RoutineScheduler* s = RoutineScheduler::Current()) RootOf(h).afterFixedStep = s->fixedStepCount;
}

void WaitForRoutine::await_suspend(Routine::Handle h) const noexcept {
    Suspend(h, WaitKind::RoutineEnd);
    RootOf(h).waitingOn = other;
}

bool RoutineHandle::IsRunning() const {
    RoutineScheduler* s = RoutineScheduler::Current();
    return s && s->StateOf(*this) != nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Scheduler

RoutineScheduler::RoutineScheduler() : slots_(1, nullptr) {
    gScheduler = this;
}

RoutineScheduler::~RoutineScheduler() {
    while (!live_.empty()) Release(*live_.back());
    // A scheduler made later may have taken the place; leave that one registered.
    if (gScheduler == this) gScheduler = nullptr;
}

RoutineScheduler* RoutineScheduler::Current() {
    return gScheduler;
}

RoutineState* RoutineScheduler::StateOf(RoutineHandle h) const {
    // Index 0 is the null handle, and its slot holds a null pointer that must not be read.
    if (h.index == 0 || h.index >= slots_.size()) return nullptr;
    RoutineState* s = slots_[h.index];
    return s->live && s->generation == h.generation ? s : nullptr;
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    return StateOf(handle) != nullptr;
}

namespace {
constexpr size_t kChunk = 256;
}  // namespace

void RoutineScheduler::Reserve(size_t count) {
    live_.reserve(count);
    resumeBuffer_.reserve(count);
    slots_.reserve(count + 1);
    // Rounded up, plus one: 300 routines need 2 chunks and get room for 3. This sizes only the
    // outer list; Acquire allocates the states.
    chunks_.reserve((count + kChunk - 1) / kChunk + 1);
}

RoutineState& RoutineScheduler::Acquire() {
    RoutineState* s;
    if (freeHead_ != 0) {
        s = slots_[freeHead_];
        freeHead_ = s->nextFree;
    } else {
        if (chunks_.empty() || chunks_.back().size() == kChunk) {
            chunks_.emplace_back();
            chunks_.back().reserve(kChunk);  // never grows past this: addresses stay put
        }
        chunks_.back().emplace_back();
        s = &chunks_.back().back();
        s->index = uint32_t(slots_.size());
        slots_.push_back(s);
    }
    // Both survive the reset below: the index is the slot's identity, and a restarted generation
    // would let old handles match again.
    const uint32_t index = s->index;
    const uint32_t generation = s->generation;
    *s = RoutineState{};
    s->index = index;
    s->generation = generation;
    s->live = true;
    return *s;
}

// The slot is fully retired before the frame is destroyed, since destructors of the routine's
// locals may call back into the scheduler.
void RoutineScheduler::Release(RoutineState& s) {
    if (!s.live) return;
    s.live = false;
    live_.erase(std::find(live_.begin(), live_.end(), &s));
    Routine::Handle top = s.top;
    s.top = {};
    s.leaf = {};
    if (++s.generation == 0) s.generation = 1;
    s.nextFree = freeHead_;
    freeHead_ = s.index;
    // Destroying the top frame destroys the nested ones it awaits.
    if (top) top.destroy();
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    // The frame now belongs to the slot; otherwise `routine` would destroy it on leaving this
    // function.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    RoutineState& s = Acquire();
    s.top = h;
    s.leaf = h;
    s.owner = owner.Id();
    s.ownerObject = owner.gameObject().Id();
    h.promise().root = &s;
    live_.push_back(&s);
    // Made before the first step: if the routine ends in it, Release advances the generation and
    // this handle correctly reads as not running.
    const RoutineHandle handle{s.index, s.generation};
    RunStep(s);  // the first step runs inside the starting call
    return handle;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    RoutineState* s = StateOf(handle);
    if (!s) return;
    // A coroutine may not be destroyed while it executes, so RunStep does it after the resume
    // returns.
    if (s->running)
        s->stopRequested = true;  // it is on the stack: release it once it suspends
    else
        Release(*s);
}

void RoutineScheduler::StopAll(const Component& owner) {
    const ObjectId id = owner.Id();
    // Backwards, because Stop may erase the entry. Destroying a frame can also end other routines
    // and shorten the list further, hence the check on `i`.
    for (size_t i = live_.size(); i-- > 0;) {
        if (i >= live_.size()) continue;
        RoutineState* s = live_[i];
        if (s->owner == id) Stop({s->index, s->generation});
    }
}

void RoutineScheduler::RunStep(RoutineState& s) {
    s.running = true;
    // Cleared first, as the awaiter reached during the resume sets the next wait.
    s.wait = WaitKind::None;
    s.leaf.resume();
    s.running = false;
    // Only the top frame counts: a nested routine that ends passes control to its parent inside
    // the same resume.
    if (s.top.done() || s.stopRequested) Release(s);
}

bool RoutineScheduler::Ready(const RoutineState& s, Phase phase) const {
    const Clock& clock = Engine::Current().clock;
    if (phase == Phase::Fixed) return s.wait == WaitKind::PhysicsStep && fixedStepCount > s.afterFixedStep;
    switch (s.wait) {
        case WaitKind::NextFrame:
            // Strictly later, so a routine that suspends during Update is not resumed by the
            // routine stage of that same frame.
            return clock.frameCount > s.afterFrame;
        case WaitKind::ScaledSeconds:
            return clock.frameCount > s.afterFrame && clock.time >= s.until;
        case WaitKind::RealSeconds:
            return clock.frameCount > s.afterFrame && clock.unscaledTime >= s.until;
        case WaitKind::RoutineEnd:
            // No frame check here: if the awaited routine ends earlier in a pass, its waiter can
            // resume in that same pass.
            return !IsRunning(s.waitingOn);
        case WaitKind::None:
        case WaitKind::PhysicsStep:
            return false;
    }
    return false;
}

void RoutineScheduler::ResumePhase(Phase phase) {
    // Walk a copy: routines started or ended during the pass must not disturb it. A slot reused within the
    // pass is told apart by its generation.
    resumeBuffer_.clear();
    for (RoutineState* s : live_) resumeBuffer_.push_back({s, s->generation});
    // The pointers stay readable even for routines released meanwhile, since the states live in
    // chunks that are kept.
    for (auto [s, generation] : resumeBuffer_) {
        if (!s->live || s->generation != generation || s->running || !Ready(*s, phase)) continue;
        RunStep(*s);
    }
}

// fixedStepCount must have advanced by now: a wait recorded at count 7 is ready only from 8.
void RoutineScheduler::ResumeAfterPhysicsStep() {
    ResumePhase(Phase::Fixed);
}
void RoutineScheduler::ResumeFrame() {
    ResumePhase(Phase::Frame);
}

}  // namespace pf
