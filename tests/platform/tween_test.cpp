/*
 * Steps a small engine frame by frame and reads back what the tweens have written, then checks the
 * punch maths and the callback storage on their own. A fixture test builds tweens on a transform,
 * renderer or component, moves the clock on with Frames, and compares the value, the handle and
 * the callback count with hand-worked numbers. Kill can also end a tween between frames. Many
 * callbacks capture locals by reference, so those locals must outlive the frames that run them.
 */
#include "platform/tween.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace pf {
namespace {

// Stands in for a UI widget: a component with one float and one colour, tweened through the generic builders.
class Gauge : public Component {
public:
    Gauge() { moments = 0; }
    float value = 0;
    Color tint{1, 1, 1, 1};
};

// The one-line shape the UI uses for its own builders.
Tween DOValue(Gauge& g, float end, float duration) {
    return Tweens::DOFloat(
        g, [](Gauge& x) { return x.value; }, [](Gauge& x, float v) { x.value = v; }, end, duration);
}
Tween DOFade(Gauge& g, float alpha, float duration) {
    return Tweens::DOFloat(
        g, [](Gauge& x) { return x.tint.a; }, [](Gauge& x, float a) { x.tint.a = a; }, alpha, duration);
}

constexpr float kDt = 0.125f;  // eight frames a second: binary-exact times keep frame counts exact

// engine is declared first because go and tr are references into its scene, and members are
// initialised in the order of their declaration.
struct TweenTest : ::testing::Test {
    Engine engine;
    GameObject& go = engine.scene.CreateObject("t");
    Transform& tr = go.transform();

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
};

// Out-quad is 1 - (1 - t)^2, which gives 0.75 at t = 0.5, so x is 7.5 there. A linear ease would
// give 5.
TEST_F(TweenTest, DefaultEaseIsOutQuadThreeQuartersOfTheWayAtHalfTime) {
    Tweens::DOMove(tr, {10, 0, 0}, 1.f);
    Frames(4);
    EXPECT_FLOAT_EQ(tr.position().x, 7.5f);
    Frames(4);
    EXPECT_EQ(tr.position().x, 10.f);
}

TEST_F(TweenTest, EaseCanBeChanged) {
    Tweens::DOLocalMoveX(tr, 10.f, 1.f).SetEase(Ease::Linear);
    tr.SetLocalPosition({0, 2, 3});
    Frames(3);
    EXPECT_FLOAT_EQ(tr.localPosition().x, 3.75f);
    EXPECT_EQ(tr.localPosition().y, 2.f);  // only x is driven
    EXPECT_EQ(tr.localPosition().z, 3.f);
}

TEST_F(TweenTest, DelayHoldsTheValueAndStartValuesAreReadAfterIt) {
    Tweens::DOMove(tr, {10, 0, 0}, 1.f).SetDelay(0.5f).SetEase(Ease::Linear);
    Frames(2);
    tr.SetPosition({4, 0, 0});  // moved while the tween waits: it must start from here
    // Frame 4 ends the 0.5 s delay with no time left over, so x is still the 4 set by hand. Half
    // the duration later x is 4 + (10 - 4) * 0.5 = 7; a start read at creation would give 5.
    Frames(2);
    EXPECT_EQ(tr.position().x, 4.f);
    Frames(4);
    EXPECT_FLOAT_EQ(tr.position().x, 7.f);
    Frames(4);
    EXPECT_EQ(tr.position().x, 10.f);
}

TEST_F(TweenTest, StartValuesAreReadWhenTheTweenStartsNotWhenItIsMade) {
    Tween h = Tweens::DOMove(tr, {10, 0, 0}, 1.f).SetEase(Ease::Linear);
    tr.SetPosition({5, 0, 0});
    Frames(4);
    EXPECT_FLOAT_EQ(tr.position().x, 7.5f);
    EXPECT_TRUE(h.IsActive());
}

TEST_F(TweenTest, RelativeMoveEndsAtStartPlusOffset) {
    tr.SetPosition({1, 2, 3});
    Tweens::DOMove(tr, {0, 5, 0}, 0.5f).SetRelative();
    Frames(4);
    EXPECT_EQ(tr.position(), Vec3(1, 7, 3));
}

TEST_F(TweenTest, UnscaledTweenRunsAtTimeScaleZeroAndScaledOneWaits) {
    GameObject& other = engine.scene.CreateObject("o");
    engine.clock.timeScale = 0;
    Tweens::DOMove(tr, {1, 0, 0}, 0.5f).SetUpdate(true);
    Tweens::DOMove(other.transform(), {1, 0, 0}, 0.5f);
    Frames(4);
    EXPECT_EQ(tr.position().x, 1.f);
    EXPECT_EQ(other.transform().position().x, 0.f);
    engine.clock.timeScale = 1;
    Frames(4);
    EXPECT_EQ(other.transform().position().x, 1.f);
}

TEST_F(TweenTest, CompletionRunsOnceInTheFinalFrameAfterTheEndValue) {
    std::vector<float> seen;  // x at each callback
    Tween h = Tweens::DOScale(tr, 2.f, 0.375f).OnComplete([&] { seen.push_back(tr.localScale().x); });
    Frames(2);
    EXPECT_TRUE(seen.empty());
    Frames(1);
    EXPECT_EQ(seen, std::vector<float>{2.f});
    EXPECT_FALSE(h.IsActive());
    Frames(5);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(TweenTest, KillWithoutCompletingLeavesTheValueAndSkipsTheCallback) {
    int calls = 0;
    Tween h = Tweens::DOMove(tr, {10, 0, 0}, 1.f).OnComplete([&] { ++calls; });
    Tweens::DOScale(tr, 3.f, 1.f);
    Frames(4);
    const Vec3 pos = tr.position();
    const Vec3 scale = tr.localScale();
    EXPECT_EQ(Tweens::Kill(tr), 2);
    Frames(10);
    EXPECT_EQ(tr.position(), pos);
    EXPECT_EQ(tr.localScale(), scale);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(h.IsActive());
    EXPECT_FALSE(Tweens::IsTweening(tr));
}

TEST_F(TweenTest, KillCompletingJumpsToTheEndAndRunsTheCallback) {
    int calls = 0;
    // The kill comes before any frame, while the delay is still running and no start value has
    // been read. Completing must therefore read the start first: the 1 set on the next line plus
    // the relative 10 makes 11.
    Tweens::DOMove(tr, {10, 0, 0}, 1.f).SetDelay(2.f).SetRelative().OnComplete([&] { ++calls; });
    tr.SetPosition({1, 0, 0});
    EXPECT_EQ(Tweens::Kill(tr, true), 1);
    EXPECT_EQ(tr.position().x, 11.f);
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, KillCompletingLeavesTweensStartedByTheCallbacksRunning) {
    // A pop-in: scale up, then settle from the completion. Completing the first must not complete the second.
    Tweens::DOScale(tr, 1.1f, 1.f).OnComplete([this] { Tweens::DOScale(tr, 1.f, 1.f); });
    Tweens::Kill(tr, true);
    EXPECT_FLOAT_EQ(tr.localScale().x, 1.1f);
    EXPECT_TRUE(Tweens::IsTweening(tr));
}

TEST_F(TweenTest, TargetDestroyedMidTweenEndsQuietly) {
    int calls = 0;
    GameObject& doomed = engine.scene.CreateObject("doomed");
    Renderer& r = doomed.AddComponent<Renderer>();
    Tween move = Tweens::DOMove(doomed.transform(), {5, 0, 0}, 1.f).OnComplete([&] { ++calls; });
    Tween fade = Tweens::DOColor(r, {0, 0, 0, 0}, 1.f).OnComplete([&] { ++calls; });
    Frames(2);
    // From here on both targets, the Transform and the Renderer, are gone. The runner has to drop
    // the tweens without running their callbacks, and an ActiveCount of 0 shows that no entry
    // stays behind.
    engine.scene.Destroy(doomed);
    Frames(10);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(fade.IsActive());
    EXPECT_EQ(engine.Get<TweenRunner>().ActiveCount(), 0u);
}

TEST_F(TweenTest, CallbackMayKillItselfOthersAndStartNewTweens) {
    GameObject& other = engine.scene.CreateObject("o");
    Tween victim = Tweens::DOMove(other.transform(), {9, 0, 0}, 5.f);
    Tween self;
    int chained = 0;
    self = Tweens::DOMove(tr, {1, 0, 0}, 0.25f).OnComplete([&] {
        self.Kill(true);  // already ended: nothing happens, no second callback
        victim.Kill();
        Tweens::DOMove(tr, {2, 0, 0}, 0.25f).OnComplete([&] { ++chained; });
    });
    Frames(2);
    EXPECT_FALSE(victim.IsActive());
    EXPECT_EQ(tr.position().x, 1.f);  // the chained tween starts next frame, from where the first ended
    Frames(2);
    EXPECT_EQ(tr.position().x, 2.f);
    EXPECT_EQ(chained, 1);
}

// Starts a half-second move from its first Update and notes the frame it completes in.
class Starter : public Component {
public:
    uint64_t startFrame = 0;
    uint64_t doneFrame = 0;
    void Update() override {
        // startFrame doubles as the started flag, which relies on FrameCount being nonzero by the
        // first Update. If it were 0, the next Update would start a second move.
        if (startFrame) return;
        startFrame = Time::FrameCount();
        Tweens::DOMove(transform(), {1, 0, 0}, 0.5f).OnComplete([this] { doneFrame = Time::FrameCount(); });
    }
};

TEST_F(TweenTest, TweenStartedInUpdateTakesItsFullDurationFromThatFrame) {
    Starter& s = go.AddComponent<Starter>();
    // One frame runs the first Update and four make up the half second. If the tween were also
    // advanced in the frame that creates it, it would finish at startFrame + 3.
    Frames(5);
    EXPECT_EQ(s.doneFrame, s.startFrame + 4);  // 0.5 s at 8 frames a second, not a frame early
}

TEST_F(TweenTest, ZeroDurationCompletesOnItsFirstStep) {
    int calls = 0;
    Tweens::DOScale(tr, 0.f, 0.f).OnComplete([&] { ++calls; });
    Frames(1);
    EXPECT_EQ(tr.localScale(), Vec3(0));
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, RotationTakesTheShortestWayPerAxis) {
    tr.SetEulerAngles({0, 350, 0});
    // From 350 to 10 the plain difference is -340, but the short way is +20. At half time that
    // gives 350 + 10 = 360, where the long way would be at 180.
    Tweens::DORotate(tr, {0, 10, 0}, 1.f).SetEase(Ease::Linear);
    Frames(4);
    // Halfway from 350 to 10 the short way is 0 (read back as 0 or a hair under 360).
    const float yaw = tr.eulerAngles().y;
    EXPECT_NEAR(std::min(yaw, 360.f - yaw), 0.f, 1e-2f);
    Frames(4);
    EXPECT_NEAR(tr.eulerAngles().y, 10.f, 1e-2f);
}

TEST_F(TweenTest, MaterialColourAndFloatOfARenderer) {
    Renderer& r = go.AddComponent<Renderer>();
    r.material.SetFloat("_DissolveValue1", 0.f);
    Tweens::DOColor(r, {0, 0, 0, 0}, 1.f).SetEase(Ease::Linear);
    Tweens::DOFloat(r, 1.f, "_DissolveValue1", 2.f).SetEase(Ease::Linear);
    Frames(4);
    EXPECT_FLOAT_EQ(r.material.color.g, 0.5f);
    EXPECT_FLOAT_EQ(r.material.GetFloat("_DissolveValue1"), 0.25f);
    Frames(12);
    EXPECT_EQ(r.material.color, (Color{0, 0, 0, 0}));
    EXPECT_EQ(r.material.GetFloat("_DissolveValue1"), 1.f);
}

TEST_F(TweenTest, GenericBuildersDriveAnyComponent) {
    Gauge& g = go.AddComponent<Gauge>();
    DOValue(g, 10.f, 1.f).SetEase(Ease::Linear).SetSnapping(true);
    DOFade(g, 0.f, 1.f).SetEase(Ease::Linear);
    // The getter hands over the whole colour but the setter keeps only red. The alpha of 1 in the
    // end colour therefore does not reach the gauge, and DOFade stays the sole writer of tint.a.
    Tweens::DOColor(
        g, [](Gauge& x) { return x.tint; }, [](Gauge& x, Color c) { x.tint.r = c.r; }, Color{0, 0, 0, 1}, 1.f)
        .SetEase(Ease::Linear);
    Frames(3);
    EXPECT_EQ(g.value, 4.f);  // 3.75 snapped
    EXPECT_FLOAT_EQ(g.tint.a, 0.625f);
    EXPECT_FLOAT_EQ(g.tint.r, 0.625f);
    Frames(5);
    EXPECT_EQ(g.value, 10.f);
    EXPECT_EQ(g.tint.a, 0.f);
}

TEST_F(TweenTest, LoopsRestartFromTheStartAndCompleteOnceAtTheEnd) {
    int calls = 0;
    // Three cycles of 0.5 s are 12 frames. At frame 11 the callback must not have run yet, though
    // two cycles are already over.
    Tweens::DOLocalMoveX(tr, 1.f, 0.5f).SetEase(Ease::Linear).SetLoops(3).OnComplete([&] { ++calls; });
    Frames(6);  // 0.75 s: second cycle, halfway
    EXPECT_FLOAT_EQ(tr.localPosition().x, 0.5f);
    Frames(5);
    EXPECT_EQ(calls, 0);
    Frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tr.localPosition().x, 1.f);
}

// --- punch -------------------------------------------------------------------------------------------------

TEST(TweenPunch, SegmentTargetsFollowTheRule) {
    struct Case {
        Vec3 punch;
        float duration;
        int vibrato;
        float elasticity;
        std::vector<Vec3> targets;
    };
    const Case cases[] = {
        // The transition logo: 0.2 s at vibrato 10 is only two segments, out and back.
        {{0.4f, 0.4f, 0.4f}, 0.2f, 10, 1.f, {{0.4f, 0.4f, 0.4f}, {0, 0, 0}}},
        // Fewer than two segments' worth still makes two.
        {{1, 0, 0}, 0.1f, 10, 1.f, {{1, 0, 0}, {0, 0, 0}}},
        // s: 1, 0.8, 0.6, 0.4 -> swings -0.8, +0.6, -0.4, then home.
        {{1, 0, 0}, 1.f, 5, 1.f, {{1, 0, 0}, {-0.8f, 0, 0}, {0.6f, 0, 0}, {-0.4f, 0, 0}, {0, 0, 0}}},
        // Elasticity only shortens the back swings.
        {{1, 0, 0}, 1.f, 5, 0.5f, {{1, 0, 0}, {-0.4f, 0, 0}, {0.6f, 0, 0}, {-0.2f, 0, 0}, {0, 0, 0}}},
        // |punch| = 5 over three segments: s drops by 5/3; the clamp keeps the direction.
        {{3, 4, 0}, 0.3f, 10, 1.f, {{3, 4, 0}, {-2.f, -8.f / 3.f, 0}, {0, 0, 0}}},
    };
    // The expected counts fit vibrato times duration with a floor of two: 10 * 0.3 s gives 3,
    // while 10 * 0.1 s gives 1 and is raised to 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vibrato " << c.vibrato << " duration " << c.duration
                                        << " elasticity " << c.elasticity);
        const int n = Tweens::PunchSegmentCount(c.duration, c.vibrato);
        ASSERT_EQ(n, int(c.targets.size()));
        for (int i = 0; i < n; ++i) {
            // The reach shrinks by 1/n of the punch length per segment, odd segments swing back
            // and are scaled by elasticity, and the last target is zero. For {3, 4, 0} and i = 1
            // of 3 the reach is 5 - 5/3 = 10/3; reversed along (0.6, 0.8) that is (-2, -8/3).
            const Vec3 t = Tweens::PunchTarget(c.punch, i, n, c.elasticity);
            EXPECT_NEAR(t.x, c.targets[size_t(i)].x, 1e-5f) << "segment " << i;
            EXPECT_NEAR(t.y, c.targets[size_t(i)].y, 1e-5f) << "segment " << i;
            EXPECT_NEAR(t.z, c.targets[size_t(i)].z, 1e-5f) << "segment " << i;
        }
    }
}

TEST(TweenPunch, SegmentDurationsGrowInProportionAndFillTheWhole) {
    // Three segments share six parts: 1, 2 and 3.
    EXPECT_FLOAT_EQ(Tweens::PunchSegmentEnd(0, 3), 1.f / 6.f);
    // The ends are running sums of the parts, here (1 + 2) / 6. The last end has to be exactly 1,
    // or the punch would stop short of its duration.
    EXPECT_FLOAT_EQ(Tweens::PunchSegmentEnd(1, 3), 3.f / 6.f);
    EXPECT_EQ(Tweens::PunchSegmentEnd(2, 3), 1.f);
}

TEST_F(TweenTest, PunchPassesThroughItsTargetsAndReturnsExactlyToTheStart) {
    const Vec3 start(0.7f, 1.3f, 2.f);
    tr.SetLocalScale(start);
    int calls = 0;
    // Three segments over 0.75 s end at 1/6, 3/6 and 6/6 of it: frames 1, 3 and 6.
    Tweens::DOPunchScale(tr, {1, 0, 0}, 0.75f, 4).OnComplete([&] { ++calls; });
    Frames(1);
    EXPECT_NEAR(tr.localScale().x, start.x + 1.f, 1e-3f);
    Frames(2);
    EXPECT_NEAR(tr.localScale().x, start.x - 2.f / 3.f, 1e-3f);
    EXPECT_EQ(tr.localScale().y, start.y);
    Frames(3);
    // Compared exactly because 0.7 and 1.3 have no exact binary form: adding and removing offsets
    // could leave a residue, so the last frame has to restore start itself.
    EXPECT_EQ(tr.localScale(), start);
    EXPECT_EQ(calls, 1);
}

// --- callback storage
// ----------------------------------------------------------------------------------------

TEST(TweenCallbackStorage, SmallCapturesStayInlineBigOnesGoToTheHeapAndEmptyStaysEmpty) {
    int hits = 0;
    struct Big {
        char bytes[TweenCallback::kInlineSize + 8] = {};
    };
    TweenCallback small([&hits, a = 1.f, b = 2.f] { hits += int(a + b); });
    TweenCallback big([&hits, big = Big{}] { hits += 10 + big.bytes[0]; });
    TweenCallback wrapped(std::function<void()>([&hits] { ++hits; }));
    // Stored as an ordinary callable, an empty std::function would look like a callback and throw
    // std::bad_function_call when run, so it has to become an empty TweenCallback.
    TweenCallback empty(std::function<void()>{});
    EXPECT_TRUE(small.IsInline());
    EXPECT_FALSE(big.IsInline());
    EXPECT_TRUE(wrapped.IsInline());
    EXPECT_FALSE(empty);

    TweenCallback moved = std::move(big);
    EXPECT_FALSE(big);
    small();
    moved();
    wrapped();
    EXPECT_EQ(hits, 14);
}

TEST_F(TweenTest, HandlesFromAnEarlierEngineReadAsInactive) {
    Tween h = Tweens::DOMove(tr, {1, 0, 0}, 10.f);
    {
        // While next is alive, handles are looked up in it and h finds nothing there. When the
        // scope closes, the fixture's engine is the current one again and h reads as active.
        Engine next;
        EXPECT_FALSE(h.IsActive());
        h.Kill(true);  // must not touch the new engine's tweens
        // Find does not create what it looks for, so null shows that neither call on the old
        // handle made a runner in next.
        EXPECT_EQ(next.Find<TweenRunner>(), nullptr);
    }
    EXPECT_TRUE(h.IsActive());
}

}  // namespace
}  // namespace pf
