/*
 * Animates single properties of components over time. A builder such as DOMove hands a pair of
 * read and write functions to TweenRunner::Start, which fills a pooled slot and returns a handle
 * made of runner serial, slot index and generation. Step, subscribed to the AfterUpdate stage,
 * waits out the delay, reads the start value, then writes an eased value each frame until Finish
 * writes the end and runs the callback. Release bumps the slot's generation, so handles and active
 * list entries go stale at once, but the slot can be reused only after Compact has dropped its
 * entry.
 */
#include "platform/tween.h"

#include <tweeny/easing.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/assert.h"
#include "platform/render.h"

namespace pf {

// ---------------------------------------------------------------------------------------------------------
// Easing

float EaseAt(Ease ease, float t) {
    using E = tweeny::easing;
    // This limits the input, not the result: the Back and Elastic curves leave the 0 to 1 range on
    // their way, so callers must accept overshoot.
    t = std::clamp(t, 0.f, 1.f);
    switch (ease) {
        case Ease::Linear:
            return E::linear.run(t, 0.f, 1.f);
        case Ease::InQuad:
            return E::quadraticIn.run(t, 0.f, 1.f);
        case Ease::OutQuad:
            return E::quadraticOut.run(t, 0.f, 1.f);
        case Ease::InOutQuad:
            return E::quadraticInOut.run(t, 0.f, 1.f);
        case Ease::InCubic:
            return E::cubicIn.run(t, 0.f, 1.f);
        case Ease::OutCubic:
            return E::cubicOut.run(t, 0.f, 1.f);
        case Ease::InOutCubic:
            return E::cubicInOut.run(t, 0.f, 1.f);
        case Ease::InQuart:
            return E::quarticIn.run(t, 0.f, 1.f);
        case Ease::OutQuart:
            return E::quarticOut.run(t, 0.f, 1.f);
        case Ease::InOutQuart:
            return E::quarticInOut.run(t, 0.f, 1.f);
        case Ease::InQuint:
            return E::quinticIn.run(t, 0.f, 1.f);
        case Ease::OutQuint:
            return E::quinticOut.run(t, 0.f, 1.f);
        case Ease::InOutQuint:
            return E::quinticInOut.run(t, 0.f, 1.f);
        case Ease::InSine:
            return E::sinusoidalIn.run(t, 0.f, 1.f);
        case Ease::OutSine:
            return E::sinusoidalOut.run(t, 0.f, 1.f);
        case Ease::InOutSine:
            return E::sinusoidalInOut.run(t, 0.f, 1.f);
        case Ease::InExpo:
            return E::exponentialIn.run(t, 0.f, 1.f);
        case Ease::OutExpo:
            return E::exponentialOut.run(t, 0.f, 1.f);
        case Ease::InOutExpo:
            return E::exponentialInOut.run(t, 0.f, 1.f);
        case Ease::InCirc:
            return E::circularIn.run(t, 0.f, 1.f);
        case Ease::OutCirc:
            return E::circularOut.run(t, 0.f, 1.f);
        case Ease::InOutCirc:
            return E::circularInOut.run(t, 0.f, 1.f);
        case Ease::InBounce:
            return E::bounceIn.run(t, 0.f, 1.f);
        case Ease::OutBounce:
            return E::bounceOut.run(t, 0.f, 1.f);
        case Ease::InOutBounce:
            return E::bounceInOut.run(t, 0.f, 1.f);
        case Ease::InElastic:
            return E::elasticIn.run(t, 0.f, 1.f);
        case Ease::OutElastic:
            return E::elasticOut.run(t, 0.f, 1.f);
        case Ease::InOutElastic:
            return E::elasticInOut.run(t, 0.f, 1.f);
        case Ease::InBack:
            return E::backIn.run(t, 0.f, 1.f);
        case Ease::OutBack:
            return E::backOut.run(t, 0.f, 1.f);
        case Ease::InOutBack:
            return E::backInOut.run(t, 0.f, 1.f);
    }
    // Reached only by a value outside the enumerators above, which then eases linearly.
    return t;
}

// ---------------------------------------------------------------------------------------------------------
// Slots

namespace {
// With the closing zero this fills Slot::param exactly, and it fits the uint8_t paramLength.
constexpr size_t kMaxParam = 31;
// Shared by all runners, so a handle kept from an earlier runner does not match a later one that
// happens to use the same slot index and generation.
uint32_t gNextSerial = 0;
}  // namespace

// One pooled tween. A slot is either on the free list or named by one entry of active_, never
// both; a released slot stays with its stale entry until Compact moves it over.
struct TweenRunner::Slot {
    Ref<Component> target;
    const TweenAccess* access = nullptr;  // static storage, see TweenAccess
    TweenCallback onComplete;
    Vec4 endParam{0};  // the end as the builder gave it (an offset in relative mode, the punch for punches)
    Vec4 start{0};     // read at the actual start
    Vec4 end{0};       // absolute end, worked out at the actual start
    float duration = 0;
    float delay = 0;     // left to wait before the start
    float position = 0;  // seconds into the current cycle
    float elasticity = 1;
    int punchSegments = 2;
    int loopsLeft = 0;  // cycles still to play after this one; -1 forever
    // Step compares this with the current frame, so that a tween is not charged for time that
    // passed before it was started.
    uint64_t createdFrame = 0;
    // Survives reuse of the slot and goes up on each Release; a handle or active entry is valid
    // only while its copy equals this.
    uint32_t generation = 1;
    uint32_t nextFree = 0;  // index + 1 of the next free slot
    TweenMode mode = TweenMode::Plain;
    Ease ease = Ease::OutQuad;
    bool unscaled = false;
    bool relative = false;
    bool snapping = false;
    bool started = false;
    bool live = false;
    uint8_t paramLength = 0;
    char param[kMaxParam + 1] = {};

    std::string_view Param() const { return {param, paramLength}; }
};

TweenRunner::TweenRunner(Engine& engine) : engine_(engine), serial_(++gNextSerial) {
    if (serial_ == 0) serial_ = ++gNextSerial;  // 0 is the null handle's
    Grow();
    engine.Subscribe(Stage::AfterUpdate, *this, ServiceOrder::Tweens);
}

// Defined here because deleting the chunks needs the complete Slot type.
TweenRunner::~TweenRunner() = default;

// Chunks are separate allocations that stay put when chunks_ grows, so a Slot reference remains
// valid while callbacks start more tweens. Index kChunk + 3 is slot 3 of the second chunk.
TweenRunner::Slot& TweenRunner::At(uint32_t index) const {
    return chunks_[index / kChunk][index % kChunk];
}

void TweenRunner::Grow() {
    const uint32_t base = uint32_t(Capacity());
    chunks_.push_back(std::make_unique<Slot[]>(kChunk));
    // Thread the new slots onto the free list in index order, ahead of whatever is left there.
    for (uint32_t i = kChunk; i-- > 0;) {
        Slot& s = chunks_.back()[i];
        s.nextFree = freeHead_;
        // Free list links hold index + 1, so that 0 can mean the end of the list.
        freeHead_ = base + i + 1;
    }
    // A slot has at most one entry in active_, so with room for every slot Start's push_back does
    // not allocate.
    active_.reserve(Capacity());
}

// Adds whole chunks until at least `count` slots exist in total, counting those already in use.
void TweenRunner::Reserve(size_t count) {
    while (Capacity() < count) Grow();
}

// Takes the head of the free list, trying a compaction and then a new chunk when it is empty. The
// caller must add the slot to active_, since that entry is what later brings it back to the free
// list.
uint32_t TweenRunner::Acquire() {
    // Killed tweens wait in the active list until a compaction; outside the step one can run right away.
    if (freeHead_ == 0 && !stepping_ && deadInActive_ > 0) Compact();
    if (freeHead_ == 0) Grow();
    const uint32_t index = freeHead_ - 1;
    freeHead_ = At(index).nextFree;
    return index;
}

// Ends a live tween without writing a value or running its callback. The slot must not go onto the
// free list here: its entry is still in active_, and Compact would link the slot a second time.
void TweenRunner::Release(Slot& s) {
    s.live = false;
    if (++s.generation == 0) s.generation = 1;  // 0 never matches a live handle
    s.target.Reset();
    s.onComplete.Reset();
    --liveCount_;
    ++deadInActive_;
}

// Closes the gaps in active_, keeping the order of the running tweens, and returns the slot of
// each stale entry to the free list. Positions in the list change, so it must not run while Step
// is walking it.
void TweenRunner::Compact() {
    size_t kept = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
        const auto [index, generation] = active_[i];
        Slot& s = At(index);
        if (s.generation == generation) {
            active_[kept++] = active_[i];
        } else {
            s.nextFree = freeHead_;
            freeHead_ = index + 1;
        }
    }
    active_.resize(kept);
    deadInActive_ = 0;
}

// Finds the current engine's runner, and only if it is the one that issued the handle. Handles
// that are null or belong to another runner give null, which turns every Tween method into a
// no-op.
TweenRunner* TweenRunner::FindRunner(uint32_t serial) {
    if (serial == 0 || !Engine::HasCurrent()) return nullptr;
    TweenRunner* r = Engine::Current().Find<TweenRunner>();
    return r && r->serial_ == serial ? r : nullptr;
}

// The slot behind a handle, or null once its tween has finished or been killed, even if another
// tween uses the slot by now.
TweenRunner::Slot* TweenRunner::Resolve(const Tween& h) const {
    if (h.index_ >= Capacity()) return nullptr;
    Slot& s = At(h.index_);
    return s.live && s.generation == h.generation_ ? &s : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Starting, killing

Tween TweenRunner::Start(Component& target, const TweenAccess& access, TweenMode mode, const Vec4& end,
                         float duration, std::string_view param) {
    PF_ASSERT(std::isfinite(duration) && duration >= 0, "tween duration must be finite and >= 0");
    PF_ASSERT(param.size() <= kMaxParam, "tween parameter name longer than 31 characters");
    // Checked before a slot is taken and before the copy into the fixed buffer. The empty handle
    // returned here is accepted by all Tween methods, which do nothing with it.
    if (param.size() > kMaxParam) return {};

    const uint32_t index = Acquire();
    Slot& s = At(index);
    s.target = Ref<Component>(target);
    s.access = &access;
    s.endParam = end;
    // The slot may have served another tween, so its settings return to their defaults here. The
    // callback was already emptied by Release, and the generation must carry on, or old handles
    // would match again.
    s.start = s.end = Vec4(0);
    s.duration = std::isfinite(duration) ? std::max(0.f, duration) : 0.f;
    s.delay = 0;
    s.position = 0;
    s.elasticity = 1;
    s.punchSegments = 2;
    s.loopsLeft = 0;
    s.createdFrame = engine_.clock.frameCount;
    s.mode = mode;
    s.ease = Ease::OutQuad;
    s.unscaled = s.relative = s.snapping = s.started = false;
    s.live = true;
    s.paramLength = uint8_t(param.size());
    // The name is copied, so the caller's string need not outlive this call.
    if (!param.empty()) std::memcpy(s.param, param.data(), param.size());
    s.param[param.size()] = '\0';
    active_.push_back({index, s.generation});
    ++liveCount_;

    Tween h;
    h.runner_ = serial_;
    h.index_ = index;
    h.generation_ = s.generation;
    return h;
}

// Ends every tween on `target` and returns how many there were. With `complete` each one jumps to
// its end value and runs its callback; otherwise the property stays where it is and no callback
// runs.
int TweenRunner::Kill(const Component& target, bool complete) {
    const ObjectId id = target.Id();
    int killed = 0;
    // Only the tweens running now: completion callbacks may start new ones on the same target.
    const size_t count = active_.size();
    for (size_t i = 0; i < count; ++i) {
        const auto [index, generation] = active_[i];
        Slot& s = At(index);
        if (s.generation != generation || s.target.Id() != id) continue;
        ++killed;
        Component* t = s.target.Get();
        if (complete && t) {
            // A tween still in its delay has no end yet: Capture works it out from the present
            // value, which relative and Euler tweens need.
            if (!s.started) Capture(s, *t);
            Finish(s, *t);
        } else {
            Release(s);
        }
    }
    return killed;
}

// Values stay as they are and callbacks are dropped. Release only makes the entries stale, so the
// list keeps its length during the loop.
void TweenRunner::KillAll() {
    for (const auto& [index, generation] : active_) {
        Slot& s = At(index);
        if (s.generation == generation) Release(s);
    }
}

// Also true for a tween that is still waiting out its delay.
bool TweenRunner::IsTweening(const Component& target) const {
    const ObjectId id = target.Id();
    for (const auto& [index, generation] : active_) {
        const Slot& s = At(index);
        if (s.generation == generation && s.target.Id() == id) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Values

namespace {
// Brings an angle into (-180, 180], the shortest way round: -340 becomes 20, and 270 becomes -90.
float WrapDegrees(float d) {
    d = std::fmod(d, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d <= -180.f) d += 360.f;
    return d;
}

// Shortens `v` to `maxLength` and keeps its direction; shorter vectors and the zero vector come
// back unchanged, which also avoids dividing by zero.
Vec3 ClampLength(Vec3 v, float maxLength) {
    const float len = glm::length(v);
    maxLength = std::max(0.f, maxLength);
    return len > maxLength && len > 0 ? v * (maxLength / len) : v;
}
}  // namespace

// Fixes the start and the absolute end at the moment the tween really begins, so changes made to
// the property during the delay are taken into account. It runs once per tween, and later loops
// reuse both values.
void TweenRunner::Capture(Slot& s, Component& target) {
    s.start = s.access->read(target, s.Param());
    switch (s.mode) {
        case TweenMode::Plain:
            s.end = s.relative ? s.start + s.endParam : s.endParam;
            break;
        case TweenMode::Euler:
            if (s.relative) {
                s.end = s.start + s.endParam;
            } else {
                // Euler angles read back in [0, 360): going from 350 to 10 should pass through 0, not 180.
                s.end = s.start;
                // From 350 to 10 the difference -340 wraps to 20, so the end becomes 370. A full
                // turn wraps to 0 and does not move; spinning by 360 takes relative mode.
                for (int axis = 0; axis < 3; ++axis)
                    s.end[axis] += WrapDegrees(s.endParam[axis] - s.start[axis]);
            }
            break;
        case TweenMode::Punch:
            // A punch swings around the start value and comes back to it, so ApplyEnd restores
            // exactly what was read.
            s.end = s.start;
            break;
    }
    s.started = true;
    s.position = 0;
}

// Writes the value for a point within the cycle. Step calls it only with progress below 1; the
// last value comes from ApplyEnd.
void TweenRunner::Apply(Slot& s, Component& target, float progress) {
    Vec4 v;
    if (s.mode == TweenMode::Punch) {
        const int n = s.punchSegments;
        const Vec3 punch(s.endParam);
        float segStart = 0;
        int k = 0;
        float segEnd = Tweens::PunchSegmentEnd(0, n);
        // Finds the segment that holds `progress`. With 4 segments the ends are 0.1, 0.3, 0.6 and
        // 1, so progress 0.45 stops at k = 2, and `local` below is (0.45 - 0.3) / 0.3 = 0.5.
        while (k < n - 1 && progress > segEnd) {
            ++k;
            segStart = segEnd;
            segEnd = Tweens::PunchSegmentEnd(k, n);
        }
        const Vec3 from = k == 0 ? Vec3(0) : Tweens::PunchTarget(punch, k - 1, n, s.elasticity);
        const Vec3 to = Tweens::PunchTarget(punch, k, n, s.elasticity);
        const float local = segEnd > segStart ? (progress - segStart) / (segEnd - segStart) : 1.f;
        // The curve is applied to each segment by itself, from the previous segment's target to
        // this one's, so every swing eases separately.
        v = s.start + Vec4(from + (to - from) * EaseAt(s.ease, local), 0);
    } else {
        v = s.start + (s.end - s.start) * EaseAt(s.ease, progress);
    }
    // Rounds each component to a whole number on every write, not just at the end.
    if (s.snapping) v = glm::round(v);
    s.access->write(target, s.Param(), v);
}

void TweenRunner::ApplyEnd(Slot& s, Component& target) {
    // Written directly rather than eased at 1: some curves (OutExpo) stop a hair short of their end.
    s.access->write(target, s.Param(), s.snapping ? glm::round(s.end) : s.end);
}

void TweenRunner::Finish(Slot& s, Component& target) {
    ApplyEnd(s, target);
    // Moved out first because Release empties the slot's callback. After Release nothing here may
    // read the slot, as it no longer belongs to this tween.
    TweenCallback callback = std::move(s.onComplete);
    Release(s);
    // The slot is free before the callback runs, so the callback may start, kill or complete anything.
    if (callback) callback();
}

// ---------------------------------------------------------------------------------------------------------
// The frame step

size_t TweenRunner::OrphanKeys(std::span<uint64_t> out) const {
    // Counts running tweens whose target is gone, which Step has not yet released. The result is
    // the full count and can exceed out.size(); only the keys that fit are written, so an empty
    // span just counts. Slot 3 with generation 2 gives the key 0x300000002.
    size_t count = 0;
    for (const auto& [index, generation] : active_) {
        const Slot& s = At(index);
        if (!s.live || s.generation != generation || s.target.Get()) continue;
        if (count < out.size()) out[count] = (uint64_t(index) << 32) | generation;
        ++count;
    }
    return count;
}

void TweenRunner::Step(Stage) {
    const Clock& clock = engine_.clock;
    // While this is set Acquire adds a chunk instead of compacting, since compaction would shift
    // the entries that this loop reaches by index.
    stepping_ = true;
    // Tweens started from here on (by callbacks) get their first step next frame.
    const size_t count = active_.size();
    for (size_t i = 0; i < count; ++i) {
        // Copied rather than referenced: a callback can start tweens, and the growing list may
        // move its storage.
        const auto [index, generation] = active_[i];
        Slot& s = At(index);
        // Stale entries include tweens killed by a callback earlier in this same loop.
        if (s.generation != generation) continue;

        // A destroyed target ends the tween quietly.
        Component* target = s.target.Get();
        if (!target) {
            Release(s);
            continue;
        }

        // A tween started earlier in this frame has had no time yet; it only reads its start values.
        float dt = s.createdFrame == clock.frameCount ? 0.f
                   : s.unscaled                       ? clock.unscaledDeltaTime
                                                      : clock.deltaTime;

        // Delay, then capture.
        if (!s.started) {
            if (s.delay > dt) {
                s.delay -= dt;
                continue;
            }
            // Time beyond the delay goes into playing: with 0.02 seconds left to wait and a frame
            // of 0.05, the tween starts 0.03 seconds in.
            dt -= s.delay;
            s.delay = 0;
            Capture(s, *target);
        }

        // Advance, wrapping whole cycles while loops are left.
        s.position += dt;
        if (s.duration > 0 && s.loopsLeft < 0) {
            // An endless tween stays below its duration here, so it never reaches Finish by
            // itself. With a duration of 0 it skips this branch and finishes on its first step.
            s.position = std::fmod(s.position, s.duration);
        } else {
            // One long frame can use up several cycles: at position 1.2 with duration 0.5 and 3
            // loops left, this ends at 0.2 with 1 left. When no loops remain the position stays
            // past the duration, which leads to Finish.
            while (s.duration > 0 && s.loopsLeft > 0 && s.position >= s.duration) {
                s.position -= s.duration;
                --s.loopsLeft;
            }
        }
        if (s.position < s.duration) {
            Apply(s, *target, s.position / s.duration);
            continue;
        }

        // End: final value, then the callback.
        Finish(s, *target);
    }
    Compact();
    stepping_ = false;
}

// ---------------------------------------------------------------------------------------------------------
// Handles

Tween Tween::SetDelay(float seconds) const {
    // The delay can be changed only until the tween starts; later calls have no effect.
    PF_ASSERT(std::isfinite(seconds) && seconds >= 0, "tween delay must be finite and >= 0");
    if (TweenRunner* r = TweenRunner::FindRunner(runner_))
        if (auto* s = r->Resolve(*this); s && !s->started)
            s->delay = std::isfinite(seconds) ? std::max(0.f, seconds) : 0.f;
    return *this;
}

// Takes effect from the next write, so changing the curve in the middle of a tween can make the
// value jump.
Tween Tween::SetEase(Ease ease) const {
    if (TweenRunner* r = TweenRunner::FindRunner(runner_))
        if (auto* s = r->Resolve(*this)) s->ease = ease;
    return *this;
}

// Chooses which clock feeds both the delay and the playing time; unscaled tweens keep moving when
// the time scale is 0.
Tween Tween::SetUpdate(bool unscaled) const {
    if (TweenRunner* r = TweenRunner::FindRunner(runner_))
        if (auto* s = r->Resolve(*this)) s->unscaled = unscaled;
    return *this;
}

// Replaces an earlier callback. It runs after the last loop or on a completing kill, but not on a
// plain kill or when the target has been destroyed.
Tween Tween::OnComplete(TweenCallback callback) const {
    if (TweenRunner* r = TweenRunner::FindRunner(runner_))
        if (auto* s = r->Resolve(*this)) s->onComplete = std::move(callback);
    return *this;
}

// Only Capture reads this flag, so it must be set before the tween starts.
Tween Tween::SetRelative(bool relative) const {
    if (TweenRunner* r = TweenRunner::FindRunner(runner_))
        if (auto* s = r->Resolve(*this)) s->relative = relative;
    return *this;
}

Tween Tween::SetLoops(int loops) const {
    PF_ASSERT((loops == -1 || loops >= 1), "tween loops: -1 (forever) or a count >= 1");
    // `loops` counts all cycles including the current one: 3 stores 2 still to follow. Each cycle
    // begins again at the captured start value.
    if (TweenRunner* r = TweenRunner::FindRunner(runner_))
        if (auto* s = r->Resolve(*this)) s->loopsLeft = loops < 0 ? -1 : std::max(0, loops - 1);
    return *this;
}

Tween Tween::SetSnapping(bool snap) const {
    if (TweenRunner* r = TweenRunner::FindRunner(runner_))
        if (auto* s = r->Resolve(*this)) s->snapping = snap;
    return *this;
}

bool Tween::IsActive() const {
    TweenRunner* r = TweenRunner::FindRunner(runner_);
    return r && r->Resolve(*this);
}

// The one-tween form of TweenRunner::Kill, with the same meaning of `complete`; on a handle whose
// tween has ended it does nothing.
void Tween::Kill(bool complete) const {
    TweenRunner* r = TweenRunner::FindRunner(runner_);
    if (!r) return;
    TweenRunner::Slot* s = r->Resolve(*this);
    if (!s) return;
    Component* target = s->target.Get();
    if (complete && target) {
        if (!s->started) r->Capture(*s, *target);
        r->Finish(*s, *target);
    } else {
        r->Release(*s);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Builders

namespace {
// An unchecked cast: an access pair built on it may only be given to Start together with a
// Transform, which the builders' parameter types ensure. AsRenderer relies on the same rule.
Transform& AsTransform(Component& c) {
    return static_cast<Transform&>(c);
}
Renderer& AsRenderer(Component& c) {
    return static_cast<Renderer&>(c);
}

// Each access pair packs its property into a Vec4, with unused components 0 on reading and ignored
// on writing. They live for the whole program because slots keep a pointer to them.
constexpr TweenAccess kPosition{
    [](Component& c, std::string_view) { return Vec4(AsTransform(c).position(), 0); },
    [](Component& c, std::string_view, const Vec4& v) { AsTransform(c).SetPosition(Vec3(v)); }};
constexpr TweenAccess kLocalPosition{
    [](Component& c, std::string_view) { return Vec4(AsTransform(c).localPosition(), 0); },
    [](Component& c, std::string_view, const Vec4& v) { AsTransform(c).SetLocalPosition(Vec3(v)); }};
constexpr TweenAccess kLocalPositionX{
    [](Component& c, std::string_view) { return Vec4(AsTransform(c).localPosition().x, 0, 0, 0); },
    [](Component& c, std::string_view, const Vec4& v) {
        Transform& t = AsTransform(c);
        // The position is read again on every write so that only x changes, and whatever else
        // moves y and z meanwhile is kept.
        Vec3 p = t.localPosition();
        p.x = v.x;
        t.SetLocalPosition(p);
    }};
constexpr TweenAccess kEuler{
    [](Component& c, std::string_view) { return Vec4(AsTransform(c).eulerAngles(), 0); },
    [](Component& c, std::string_view, const Vec4& v) { AsTransform(c).SetEulerAngles(Vec3(v)); }};
constexpr TweenAccess kLocalEuler{
    [](Component& c, std::string_view) { return Vec4(AsTransform(c).localEulerAngles(), 0); },
    [](Component& c, std::string_view, const Vec4& v) { AsTransform(c).SetLocalEulerAngles(Vec3(v)); }};
constexpr TweenAccess kLocalScale{
    [](Component& c, std::string_view) { return Vec4(AsTransform(c).localScale(), 0); },
    [](Component& c, std::string_view, const Vec4& v) { AsTransform(c).SetLocalScale(Vec3(v)); }};
constexpr TweenAccess kMaterialColor{[](Component& c, std::string_view) {
                                         const Color& k = AsRenderer(c).material.color;
                                         return Vec4(k.r, k.g, k.b, k.a);
                                     },
                                     [](Component& c, std::string_view, const Vec4& v) {
                                         AsRenderer(c).material.color = {v.x, v.y, v.z, v.w};
                                     }};
constexpr TweenAccess kMaterialFloat{
    [](Component& c, std::string_view param) {
        return Vec4(AsRenderer(c).material.GetFloat(param), 0, 0, 0);
    },
    [](Component& c, std::string_view param, const Vec4& v) { AsRenderer(c).material.SetFloat(param, v.x); }};
}  // namespace

Tween Tweens::DOMove(Transform& target, Vec3 end, float duration) {
    return TweenRunner::Current().Start(target, kPosition, TweenMode::Plain, Vec4(end, 0), duration);
}

Tween Tweens::DOLocalMove(Transform& target, Vec3 end, float duration) {
    return TweenRunner::Current().Start(target, kLocalPosition, TweenMode::Plain, Vec4(end, 0), duration);
}

Tween Tweens::DOLocalMoveX(Transform& target, float end, float duration) {
    return TweenRunner::Current().Start(target, kLocalPositionX, TweenMode::Plain, Vec4(end, 0, 0, 0),
                                        duration);
}

Tween Tweens::DORotate(Transform& target, Vec3 eulerEnd, float duration) {
    return TweenRunner::Current().Start(target, kEuler, TweenMode::Euler, Vec4(eulerEnd, 0), duration);
}

Tween Tweens::DOLocalRotate(Transform& target, Vec3 eulerEnd, float duration) {
    return TweenRunner::Current().Start(target, kLocalEuler, TweenMode::Euler, Vec4(eulerEnd, 0), duration);
}

Tween Tweens::DOScale(Transform& target, Vec3 end, float duration) {
    return TweenRunner::Current().Start(target, kLocalScale, TweenMode::Plain, Vec4(end, 0), duration);
}

Tween Tweens::DOPunchScale(Transform& target, Vec3 punch, float duration, int vibrato, float elasticity) {
    TweenRunner& runner = TweenRunner::Current();
    const Tween h = runner.Start(target, kLocalScale, TweenMode::Punch, Vec4(punch, 0), duration);
    // The punch settings are not parameters of Start, so they are put into the slot right after
    // it, before any step can apply the tween.
    if (TweenRunner::Slot* s = runner.Resolve(h)) {
        s->punchSegments = PunchSegmentCount(duration, vibrato);
        s->elasticity = std::clamp(elasticity, 0.f, 1.f);
    }
    return h;
}

Tween Tweens::DOColor(Renderer& target, Color end, float duration) {
    return TweenRunner::Current().Start(target, kMaterialColor, TweenMode::Plain,
                                        Vec4(end.r, end.g, end.b, end.a), duration);
}

Tween Tweens::DOFloat(Renderer& target, float end, std::string_view param, float duration) {
    return TweenRunner::Current().Start(target, kMaterialFloat, TweenMode::Plain, Vec4(end, 0, 0, 0),
                                        duration, param);
}

// Kills across all properties: a move and a scale tween on the same Transform both end.
int Tweens::Kill(const Component& target, bool complete) {
    // No runner yet means no tweens: do not make one just to find that out.
    TweenRunner* r = Engine::HasCurrent() ? Engine::Current().Find<TweenRunner>() : nullptr;
    return r ? r->Kill(target, complete) : 0;
}

bool Tweens::IsTweening(const Component& target) {
    TweenRunner* r = Engine::HasCurrent() ? Engine::Current().Find<TweenRunner>() : nullptr;
    return r && r->IsTweening(target);
}

// ---------------------------------------------------------------------------------------------------------
// Punch rule

int Tweens::PunchSegmentCount(float duration, int vibrato) {
    // Vibrato is swings per second: 10 over 0.35 seconds gives 3 segments. At least 2 are needed,
    // one out and one back, and the cap at 1000 bounds the segment search in Apply.
    const float n = std::floor(float(vibrato) * duration);
    return std::isfinite(n) && n > 2.f ? int(std::min(n, 1000.f)) : 2;
}

float Tweens::PunchSegmentEnd(int segment, int segmentCount) {
    // Segment i lasts in proportion to i + 1, so segments 0..k together take (k+1)(k+2)/2 of n(n+1)/2 parts.
    if (segment >= segmentCount - 1) return 1.f;
    // With 4 segments, segment 1 ends at 2 * 3 / (4 * 5) = 0.3; later swings are smaller and take
    // longer.
    const float k = float(segment);
    const float n = float(segmentCount);
    return (k + 1) * (k + 2) / (n * (n + 1));
}

// Offset from the start value that a segment moves to. Odd segments swing to the opposite side,
// scaled by elasticity, and the last returns to zero. A punch of length 1 in 4 segments with
// elasticity 1 goes to 1, -0.75, 0.5 and 0; with elasticity 0 the odd ones stop at the start
// value.
Vec3 Tweens::PunchTarget(Vec3 punch, int segment, int segmentCount, float elasticity) {
    if (segment >= segmentCount - 1) return Vec3(0);
    if (segment == 0) return punch;
    const float len = glm::length(punch);
    const float s = len - len / float(segmentCount) * float(segment);
    return segment % 2 == 1 ? -ClampLength(punch, s * std::clamp(elasticity, 0.f, 1.f))
                            : ClampLength(punch, s);
}

}  // namespace pf
