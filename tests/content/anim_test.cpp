/*
 * Runs the pop-out and pop-in scale animations frame by frame on a small scene and checks scale,
 * active flag and completion count between steps. The fixture owns the engine and one "panel"
 * object; a test starts an animation on its transform, advances time with Frames and passes
 * Count() as the completion callback. Four frames make one duration, so a pop-out ends on frame 6
 * and a pop-in on frame 8. Longer runs, of up to twelve frames, show that nothing fires late or
 * twice.
 */
#include "content/anim.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine.h"
#include "platform/tween.h"

namespace {

using Anim::AnimationObjectManager;

constexpr float kDt = 0.125f;      // binary-exact frames keep the frame counts exact
constexpr float kDuration = 0.5f;  // four frames

// The engine must stay the first member: go and tr are initialised from it and refer into its
// scene.
struct AnimTest : ::testing::Test {
    pf::Engine engine;
    pf::GameObject& go = engine.scene.CreateObject("panel");
    pf::Transform& tr = go.transform();
    int completions = 0;
    // The callback holds a pointer to the fixture, so it may only run while the test object lives.
    Action Count() {
        return [this] { ++completions; };
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
    pf::Transform& Child(const char* name, pf::Vec3 scale) {
        pf::GameObject& c = engine.scene.CreateObject(name, &tr);
        c.transform().SetLocalScale(scale);
        return c.transform();
    }
};

TEST_F(AnimTest, PopOutOvershootsThenShrinksAndDeactivatesAfterOneAndAHalfDurations) {
    tr.SetLocalScale({2, 2, 2});
    AnimationObjectManager::Shrinked(tr, kDuration, false, Count());
    Frames(2);  // half the duration: the overshoot is reached
    // The overshoot is a tenth over the starting scale: 2 * 1.1 = 2.2. The full duration that
    // follows takes it down to zero, four more frames after these two.
    EXPECT_FLOAT_EQ(tr.localScale().x, 2.2f);
    Frames(3);
    EXPECT_TRUE(go.activeSelf());
    EXPECT_GT(tr.localScale().x, 0.f);
    EXPECT_EQ(completions, 0);
    Frames(1);  // 1.5 durations
    EXPECT_EQ(tr.localScale(), pf::Vec3(0));
    EXPECT_FALSE(go.activeSelf());
    EXPECT_EQ(completions, 1);
    Frames(8);
    EXPECT_EQ(completions, 1);
}

// With nothing to shrink, the callback is not called and the object stays active, so a caller
// cannot rely on completion to close such an object.
TEST_F(AnimTest, PopOutOfAnObjectAtZeroScaleDoesNothing) {
    tr.SetLocalScale({0, 0, 0});
    AnimationObjectManager::Shrinked(tr, kDuration, false, Count());
    Frames(12);
    EXPECT_TRUE(go.activeSelf());
    EXPECT_FALSE(pf::Tweens::IsTweening(tr));
    EXPECT_EQ(completions, 0);
}

TEST_F(AnimTest, PopOutOfChildrenCompletesOnceAndClosesTheParent) {
    tr.SetLocalScale({3, 3, 3});
    pf::Transform& a = Child("a", {1, 1, 1});
    pf::Transform& b = Child("b", {2, 2, 2});
    pf::Transform& zero = Child("zero", {0, 0, 0});
    pf::Transform& c = Child("c", {1, 1, 1});
    engine.scene.CreateObject("deep", &a);  // a grandchild is not a direct child: not animated on its own
    AnimationObjectManager::Shrinked(tr, kDuration, true, Count());
    Frames(2);
    EXPECT_FLOAT_EQ(b.localScale().x, 2.2f);
    EXPECT_EQ(tr.localScale(), pf::Vec3(3));  // the parent's own scale is not animated
    EXPECT_FALSE(pf::Tweens::IsTweening(zero));
    Frames(4);
    // Three children animate, yet the callback runs once for the whole group, not once per child.
    EXPECT_EQ(completions, 1);
    for (pf::Transform* t : {&a, &b, &c}) {
        EXPECT_FALSE(t->gameObject().activeSelf());
        EXPECT_EQ(t->localScale(), pf::Vec3(0));
    }
    // The child at zero scale got no animation, so nothing switched it off; it is hidden only
    // through its closed parent.
    EXPECT_TRUE(zero.gameObject().activeSelf());
    EXPECT_FALSE(go.activeSelf());
}

TEST_F(AnimTest, PopInActivatesAtOnceGrowsPastTheSizeAndSettlesAfterTwoDurations) {
    go.SetActive(false);
    tr.SetLocalScale({5, 5, 5});
    AnimationObjectManager::Growth(tr, {2, 2, 2}, kDuration, false, Count());
    EXPECT_TRUE(go.activeSelf());
    EXPECT_EQ(tr.localScale(), pf::Vec3(0));  // starts from nothing, whatever the scale was
    Frames(4);
    // One duration up to 2 * 1.1 = 2.2, then a second one back down to the requested 2.
    EXPECT_FLOAT_EQ(tr.localScale().y, 2.2f);
    Frames(3);
    EXPECT_EQ(completions, 0);
    Frames(1);
    EXPECT_EQ(tr.localScale(), pf::Vec3(2));
    EXPECT_EQ(completions, 1);
    Frames(8);
    EXPECT_EQ(completions, 1);
}

TEST_F(AnimTest, PopInToZeroFromZeroOnlyActivates) {
    go.SetActive(false);
    tr.SetLocalScale({0, 0, 0});
    AnimationObjectManager::Growth(tr, {0, 0, 0}, kDuration, false, Count());
    EXPECT_TRUE(go.activeSelf());
    EXPECT_FALSE(pf::Tweens::IsTweening(tr));
    Frames(12);
    EXPECT_EQ(completions, 0);
}

TEST_F(AnimTest, PopInOfChildrenGrowsEachActiveChildToItsOwnScale) {
    pf::Transform& a = Child("a", {1, 1, 1});
    pf::Transform& b = Child("b", {3, 3, 3});
    pf::Transform& hidden = Child("hidden", {2, 2, 2});
    hidden.gameObject().SetActive(false);
    // With children animated, the target {9, 9, 9} goes unused: each active child returns to the
    // scale it had before the call, and the parent keeps its 1.
    AnimationObjectManager::Growth(tr, {9, 9, 9}, kDuration, true, Count());
    EXPECT_EQ(a.localScale(), pf::Vec3(0));
    EXPECT_EQ(hidden.localScale(), pf::Vec3(2));  // inactive children are not part of the pop-in
    Frames(8);
    EXPECT_EQ(a.localScale(), pf::Vec3(1));
    EXPECT_EQ(b.localScale(), pf::Vec3(3));
    EXPECT_EQ(tr.localScale(), pf::Vec3(1));
    EXPECT_FALSE(hidden.gameObject().activeSelf());
    EXPECT_EQ(completions, 1);
}

TEST_F(AnimTest, ANewAnimationDropsThePendingStepsOfTheOldOne) {
    AnimationObjectManager::Shrinked(tr, kDuration, false, Count());
    Frames(3);  // into the shrinking half
    int grown = 0;
    AnimationObjectManager::Growth(tr, {1, 1, 1}, kDuration, false, [&grown] { ++grown; });
    // Twelve frames cover the eight of the pop-in and the three the pop-out had left. A surviving
    // step of the old animation would show as a completion or a deactivated object.
    Frames(12);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(grown, 1);
    EXPECT_TRUE(go.activeSelf());
    EXPECT_EQ(tr.localScale(), pf::Vec3(1));
}

}  // namespace
