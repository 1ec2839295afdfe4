#pragma once
// Tweens: values of components driven from a start to an end over time, by the engine's tween service.
//
//   Tweens::DOMove(transform, {0, 5, 3}, 1.5f).SetUpdate(true).OnComplete([this] { Land(); });
//   Tweens::Kill(transform);  // stops them where they are, no callbacks
//
// A tween holds its target as a reference, never a pointer: once the target is destroyed the tween ends
// quietly, without its completion callback. Start values are read when the tween actually starts (after its
// delay, at the first tween stage it sees), so a tween chained after another starts where that one ended.
// Tweens live in a pool that grows only when full; starting, running and completing them in steady play does
// not touch the heap.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace pf {

class Renderer;

// Easing curves; each maps progress [0, 1] to eased progress (0 at 0 and 1 at 1; Back and Elastic overshoot).
// clang-format off
enum class Ease : uint8_t {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBounce, OutBounce, InOutBounce,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
};
// clang-format on
// Eased progress of `ease` at `t` in [0, 1] (clamped).
float EaseAt(Ease ease, float t);

// A parameterless callback kept without the heap when the callable is small: captures up to kInlineSize
// bytes (a `this` and a few values) live inside. Bigger callables go to the heap once, when the callback is
// made. A std::function fits inside, but it allocates for its own captures beyond 16 bytes: pass lambdas.
// Move-only.
class TweenCallback {
public:
    static constexpr size_t kInlineSize = 48;

    TweenCallback() = default;
    TweenCallback(std::nullptr_t) {}
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, TweenCallback> && std::is_invocable_v<std::decay_t<F>&>)
        TweenCallback(F&& f) {
        using Fn = std::decay_t<F>;
        // An empty std::function or null function pointer makes an empty callback, not one that fails later.
        if constexpr (std::is_pointer_v<Fn> || IsStdFunction<Fn>::value)
            if (!f) return;
        if constexpr (FitsInline<Fn>()) {
            ::new (static_cast<void*>(buf_)) Fn(std::forward<F>(f));
            ops_ = &InlineOps<Fn>;
        } else {
            ::new (static_cast<void*>(buf_)) Fn*(new Fn(std::forward<F>(f)));
            ops_ = &HeapOps<Fn>;
        }
    }
    TweenCallback(TweenCallback&& o) noexcept { MoveFrom(o); }
    TweenCallback& operator=(TweenCallback&& o) noexcept {
        if (this != &o) {
            Reset();
            MoveFrom(o);
        }
        return *this;
    }
    TweenCallback(const TweenCallback&) = delete;
    TweenCallback& operator=(const TweenCallback&) = delete;
    ~TweenCallback() { Reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    void operator()() { ops_->invoke(buf_); }
    void Reset() {
        if (ops_) ops_->destroy(buf_);
        ops_ = nullptr;
    }
    // True when the callable lives inside (no heap); false for empty callbacks too.
    bool IsInline() const { return ops_ && ops_->isInline; }

private:
    template <class>
    struct IsStdFunction : std::false_type {};
    template <class R, class... A>
    struct IsStdFunction<std::function<R(A...)>> : std::true_type {};

    struct Ops {
        void (*invoke)(void*);
        void (*move)(void* dst, void* src);  // move-constructs into dst and destroys src
        void (*destroy)(void*);
        bool isInline;
    };
    template <class Fn>
    static constexpr bool FitsInline() {
        return sizeof(Fn) <= kInlineSize && alignof(Fn) <= alignof(std::max_align_t) &&
               std::is_nothrow_move_constructible_v<Fn>;
    }
    template <class Fn>
    static constexpr Ops InlineOps{[](void* p) { (*std::launder(static_cast<Fn*>(p)))(); },
                                   [](void* dst, void* src) {
                                       Fn* s = std::launder(static_cast<Fn*>(src));
                                       ::new (dst) Fn(std::move(*s));
                                       s->~Fn();
                                   },
                                   [](void* p) { std::launder(static_cast<Fn*>(p))->~Fn(); }, true};
    template <class Fn>
    static constexpr Ops HeapOps{[](void* p) { (**static_cast<Fn**>(p))(); },
                                 [](void* dst, void* src) { ::new (dst) Fn*(*static_cast<Fn**>(src)); },
                                 [](void* p) { delete *static_cast<Fn**>(p); }, false};

    void MoveFrom(TweenCallback& o) noexcept {
        if (!o.ops_) return;
        o.ops_->move(buf_, o.buf_);
        ops_ = o.ops_;
        o.ops_ = nullptr;
    }

    alignas(std::max_align_t) unsigned char buf_[kInlineSize];
    const Ops* ops_ = nullptr;
};

// How a tween reads and writes its target. Values travel as four floats: a position uses xyz, a colour rgba,
// a single float x. `param` is the tween's parameter name (material floats), empty for the others.
struct TweenAccess {
    Vec4 (*read)(Component& target, std::string_view param);
    void (*write)(Component& target, std::string_view param, const Vec4& value);
};

// How the values between start and end are formed.
enum class TweenMode : uint8_t {
    Plain,  // start + (end - start) * eased progress
    Euler,  // as Plain, but the end is taken by the shortest way round per axis (absolute rotations)
    Punch,  // a decaying shake around the start value; see Tweens::PunchTargets
};

class TweenRunner;

// A handle to one tween. Copy freely; it reads as inactive once the tween has completed or been killed, or
// when its engine is gone. The setters are meant to be chained right after the builder: relative mode counts
// only until the start values are read, and a delay only until the tween has started.
class Tween {
public:
    Tween() = default;

    // Seconds to wait before the start values are read and the tween begins. [Limit: >= 0]
    Tween SetDelay(float seconds) const;
    // Default Ease::OutQuad.
    Tween SetEase(Ease ease) const;
    // True: advance on real time, so the tween runs on while the time scale is near 0. Default false.
    Tween SetUpdate(bool unscaled) const;
    // Called once, in the frame the tween reaches its end, after the final value is applied. Not called when
    // the tween is killed without completing or its target is destroyed. Replaces an earlier callback.
    Tween OnComplete(TweenCallback callback) const;
    // The end is an offset from the start value instead of an absolute value. Ignored by punches.
    Tween SetRelative(bool relative = true) const;
    // Plays `loops` times in all (restarting from the start value each time); -1 repeats forever.
    // The callback runs after the last one. [Limit: -1 or >= 1]
    Tween SetLoops(int loops) const;
    // Rounds every written value to the nearest whole number. Default off.
    Tween SetSnapping(bool snap) const;

    bool IsActive() const;
    // Stops the tween. With `complete`, the end value is applied and the callback runs first.
    void Kill(bool complete = false) const;
    explicit operator bool() const { return IsActive(); }

private:
    friend class TweenRunner;
    uint32_t runner_ = 0;  // serial of the owning runner; 0 is the null handle
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// The engine service that owns and advances every tween, at Stage::AfterUpdate.
class TweenRunner final : public Service {
public:
    static constexpr uint32_t kChunk = 256;  // pool growth step, in tweens

    explicit TweenRunner(Engine& engine);
    ~TweenRunner() override;
    TweenRunner(const TweenRunner&) = delete;
    TweenRunner& operator=(const TweenRunner&) = delete;

    // The runner of the current engine, made on first use.
    static TweenRunner& Current() { return Engine::Current().Get<TweenRunner>(); }

    // A new tween on `target`, starting on this frame's tween stage (or the next frame's, when started during
    // or after it). `access` must outlive the tween (use static storage). [duration: seconds, >= 0]
    Tween Start(Component& target, const TweenAccess& access, TweenMode mode, const Vec4& end, float duration,
                std::string_view param = {});

    // Kills every tween on `target`; answers how many. With `complete`, each one that was running when the
    // call began gets its end value and callback; tweens started by those callbacks are left running.
    int Kill(const Component& target, bool complete = false);
    void KillAll();
    bool IsTweening(const Component& target) const;

    // Makes room for `count` tweens up front so play never grows the pool.
    void Reserve(size_t count);
    size_t ActiveCount() const { return liveCount_; }
    size_t Capacity() const { return chunks_.size() * kChunk; }
    // Tweens still listed whose target is gone: the next tween stage ends them, so one seen at two frame ends
    // in a row was left running. Writes up to out.size() keys ((index << 32) | generation), in start order,
    // and answers how many there are in all. O(listed tweens), no allocation.
    size_t OrphanKeys(std::span<uint64_t> out) const;

    void Step(Stage stage) override;

private:
    friend class Tween;
    friend class Tweens;
    struct Slot;
    Slot& At(uint32_t index) const;
    Slot* Resolve(const Tween& handle) const;
    static TweenRunner* FindRunner(uint32_t serial);
    uint32_t Acquire();
    void Grow();
    void Release(Slot& slot);
    void Capture(Slot& slot, Component& target);
    void Apply(Slot& slot, Component& target, float progress);
    void ApplyEnd(Slot& slot, Component& target);
    // Applies the end value, frees the slot, then runs the callback from a local copy.
    void Finish(Slot& slot, Component& target);
    void Compact();

    Engine& engine_;
    uint32_t serial_;
    std::vector<std::unique_ptr<Slot[]>> chunks_;        // stable addresses: callbacks may grow the pool
    std::vector<std::pair<uint32_t, uint32_t>> active_;  // (index, generation) in start order
    uint32_t freeHead_ = 0;                              // index + 1 of the first free slot; 0 when none
    size_t liveCount_ = 0;
    size_t deadInActive_ = 0;
    bool stepping_ = false;
};

// Builders in the shape of common tweening APIs. Each answers the new tween's handle. Durations in seconds.
class Tweens {
public:
    // World position to `end`.
    static Tween DOMove(Transform& target, Vec3 end, float duration);
    static Tween DOLocalMove(Transform& target, Vec3 end, float duration);
    static Tween DOLocalMoveX(Transform& target, float end, float duration);
    // World / local Euler angles in degrees; each axis takes the shortest way round (relative mode: exactly
    // by the given angles, so 360 is a full turn).
    static Tween DORotate(Transform& target, Vec3 eulerEnd, float duration);
    static Tween DOLocalRotate(Transform& target, Vec3 eulerEnd, float duration);
    // Local scale.
    static Tween DOScale(Transform& target, Vec3 end, float duration);
    static Tween DOScale(Transform& target, float end, float duration) {
        return DOScale(target, Vec3(end), duration);
    }
    // A shake of the local scale by `punch` that decays back to the start scale; see PunchTargets.
    // [vibrato: >= 0] [elasticity: 0..1, how far the swings go back past the start]
    static Tween DOPunchScale(Transform& target, Vec3 punch, float duration, int vibrato = 10,
                              float elasticity = 1);
    // The renderer's own material: colour, and a named float parameter (name up to 31 characters).
    static Tween DOColor(Renderer& target, Color end, float duration);
    static Tween DOFloat(Renderer& target, float end, std::string_view param, float duration);

    // Any float or colour of any component, through captureless accessors that take the component:
    //   Tweens::DOFloat(image, [](Image& i) { return i.color.a; }, [](Image& i, float a) { i.color.a = a; },
    //                   0.f, 0.3f);
    template <class C, class Get, class Set>
    static Tween DOFloat(C& target, Get, Set, float end, float duration) {
        CheckAccessors<C, Get, Set>();
        static constexpr TweenAccess access{
            [](Component& c, std::string_view) { return Vec4(float(Get{}(static_cast<C&>(c))), 0, 0, 0); },
            [](Component& c, std::string_view, const Vec4& v) { Set{}(static_cast<C&>(c), v.x); }};
        return TweenRunner::Current().Start(target, access, TweenMode::Plain, Vec4(end, 0, 0, 0), duration);
    }
    template <class C, class Get, class Set>
    static Tween DOColor(C& target, Get, Set, Color end, float duration) {
        CheckAccessors<C, Get, Set>();
        static constexpr TweenAccess access{[](Component& c, std::string_view) {
                                                const Color k = Get{}(static_cast<C&>(c));
                                                return Vec4(k.r, k.g, k.b, k.a);
                                            },
                                            [](Component& c, std::string_view, const Vec4& v) {
                                                Set{}(static_cast<C&>(c), Color{v.x, v.y, v.z, v.w});
                                            }};
        return TweenRunner::Current().Start(target, access, TweenMode::Plain,
                                            Vec4(end.r, end.g, end.b, end.a), duration);
    }

    // Kills the tweens on `target` (see TweenRunner::Kill); without `complete` values stay where they are.
    static int Kill(const Component& target, bool complete = false);
    static bool IsTweening(const Component& target);

    // The punch rule: n = max(2, floor(vibrato * duration)) segments, segment i lasting in proportion to i
    // + 1. Targets, as offsets from the start value: +punch first, then alternately -clamp(punch, s *
    // elasticity) and +clamp(punch, s), where s starts at |punch| and drops by |punch| / n after each
    // segment; the last target is 0. Each segment is eased with the tween's ease (out-quad unless set). [n:
    // at most 1000]
    static int PunchSegmentCount(float duration, int vibrato);
    static Vec3 PunchTarget(Vec3 punch, int segment, int segmentCount, float elasticity);
    // Fraction of the whole duration at which segment `segment` ends.
    static float PunchSegmentEnd(int segment, int segmentCount);

private:
    template <class C, class Get, class Set>
    static constexpr void CheckAccessors() {
        static_assert(std::is_base_of_v<Component, C>, "tween targets are components");
        static_assert(std::is_empty_v<Get> && std::is_default_constructible_v<Get> && std::is_empty_v<Set> &&
                          std::is_default_constructible_v<Set>,
                      "tween accessors must be captureless lambdas: the target comes in as their argument");
    }
};

}  // namespace pf
