/*
 * Starts coroutines on a component and steps the engine frame by frame to check when they resume,
 * nest and stop. A routine runs up to its first wait inside StartCoroutine, and later frames
 * resume it when that wait is over. The routines push numbers into their component's vector, so
 * its contents show which parts ran and in what order. The final test leaves routines aside and
 * checks how physics steps follow scaled time.
 */
#include "platform/routine.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine.h"

namespace pf {
namespace {

class Runner : public Component {
public:
    std::vector<int> steps;

    Routine Steps(int n) {
        for (int i = 0; i < n; ++i) {
            steps.push_back(i);
            co_await NextFrame{};
        }
    }
    Routine Scaled(float s) {
        steps.push_back(0);
        co_await WaitForSeconds{s};
        steps.push_back(1);
    }
    Routine Real(float s) {
        steps.push_back(0);
        co_await WaitForSecondsRealtime{s};
        steps.push_back(1);
    }
    Routine Fixed() {
        co_await WaitForFixedUpdate{};
        // Records the engine's step count instead of a fixed marker, so the test sees in which
        // physics step the routine resumed.
        steps.push_back(int(Engine::Current().routines.fixedStepCount));
    }
    Routine Child() {
        steps.push_back(10);
        co_await NextFrame{};
        steps.push_back(11);
    }
    Routine Parent() {
        steps.push_back(1);
        // Awaiting a routine directly runs it nested, as part of the parent, and not as a separate
        // routine with its own handle.
        co_await Child();
        steps.push_back(2);
    }
    Routine WaitOther(RoutineHandle other) {
        co_await WaitForRoutine{other};
        steps.push_back(99);
    }
    Routine DeactivateSelf() {
        steps.push_back(1);
        co_await NextFrame{};
        gameObject().SetActive(false);
        steps.push_back(2);  // the current step finishes; nothing after the next wait runs
        co_await NextFrame{};
        steps.push_back(3);
    }
};

struct RoutineTest : ::testing::Test {
    // Declared first because go and r are references into the engine and members are initialised
    // in order.
    Engine engine;
    GameObject& go = engine.scene.CreateObject("r");
    Runner& r = go.AddComponent<Runner>();
};

TEST_F(RoutineTest, FirstStepRunsInsideTheStartingCall) {
    RoutineHandle h = r.StartCoroutine(r.Steps(3));
    EXPECT_EQ(r.steps, (std::vector<int>{0}));
    EXPECT_TRUE(h.IsRunning());
    engine.Step();
    engine.Step();
    EXPECT_EQ(r.steps, (std::vector<int>{0, 1, 2}));
    // After pushing 2 the routine is still suspended in its last wait; this extra frame lets the
    // loop finish.
    engine.Step();
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, RealSecondsFireAtTimeScaleZeroAndScaledSecondsDoNot) {
    engine.clock.timeScale = 0;
    Runner& other = go.AddComponent<Runner>();
    r.StartCoroutine(r.Real(0.5f));
    other.StartCoroutine(other.Scaled(0.5f));
    // 29 frames of 1/60 s are about 0.483 s, short of the half second. The 30th lands on it within
    // rounding, so two more frames are stepped before checking.
    for (int i = 0; i < 29; ++i) engine.Step(1.f / 60);
    EXPECT_EQ(r.steps, (std::vector<int>{0}));
    engine.Step(1.f / 60);
    engine.Step(1.f / 60);
    EXPECT_EQ(r.steps, (std::vector<int>{0, 1}));
    for (int i = 0; i < 120; ++i) engine.Step(1.f / 60);
    EXPECT_EQ(other.steps, (std::vector<int>{0}));
    engine.clock.timeScale = 1;
    // Scaled time starts moving only now, and 31 frames give about 0.517 s, just past the wait.
    for (int i = 0; i < 31; ++i) engine.Step(1.f / 60);
    EXPECT_EQ(other.steps, (std::vector<int>{0, 1}));
}

TEST_F(RoutineTest, ZeroDelayFiresOnALaterFrame) {
    r.StartCoroutine(r.Scaled(0));
    EXPECT_EQ(r.steps, (std::vector<int>{0}));
    // A delay of zero still suspends, so the rest waits for a frame instead of running inside the
    // starting call.
    engine.Step();
    EXPECT_EQ(r.steps, (std::vector<int>{0, 1}));
}

TEST_F(RoutineTest, PhysicsStepWaitResumesAfterTheNextStep) {
    engine.clock.fixedDeltaTime = 0.02f;
    r.StartCoroutine(r.Fixed());
    engine.Step(0.01f);
    EXPECT_TRUE(r.steps.empty()) << "no physics step fits in 0.01 s";
    // The unused 0.01 s carries over, so the two frames together fill one 0.02 s step.
    engine.Step(0.01f);
    EXPECT_EQ(r.steps, (std::vector<int>{1}));
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndThenTheParentGoesOn) {
    r.StartCoroutine(r.Parent());
    EXPECT_EQ(r.steps, (std::vector<int>{1, 10}));
    // One frame both ends the child and lets the parent go on; the parent does not lose a frame to
    // the handover.
    engine.Step();
    EXPECT_EQ(r.steps, (std::vector<int>{1, 10, 11, 2}));
}

TEST_F(RoutineTest, WaitingOnAnotherRoutineResumesWhenItEnds) {
    RoutineHandle a = r.StartCoroutine(r.Steps(2));
    r.StartCoroutine(r.WaitOther(a));
    engine.Step();
    EXPECT_EQ(r.steps.back(), 1);
    // The first routine pushes 1 in frame one and ends in frame two. A further frame is allowed,
    // so the test does not fix in which of the two the waiter resumes.
    engine.Step();
    engine.Step();
    EXPECT_EQ(r.steps.back(), 99);
}

TEST_F(RoutineTest, DeactivationStopsEveryRoutineOfTheObject) {
    RoutineHandle a = r.StartCoroutine(r.Steps(100));
    RoutineHandle b = r.StartCoroutine(r.Parent());  // stopped while nested: both frames go
    go.SetActive(false);
    EXPECT_FALSE(a.IsRunning());
    EXPECT_FALSE(b.IsRunning());
    // Taken after the stop, so that any routine revived by reactivation would show up as an added
    // entry.
    const auto before = r.steps;
    go.SetActive(true);
    engine.Step();
    EXPECT_EQ(r.steps, before);
    EXPECT_EQ(engine.routines.LiveCount(), 0u);
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnObjectEndsSafely) {
    RoutineHandle h = r.StartCoroutine(r.DeactivateSelf());
    engine.Step();
    // If the routine were still alive, this second frame would resume it and push 3.
    engine.Step();
    EXPECT_EQ(r.steps, (std::vector<int>{1, 2}));
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectRunsNothing) {
    go.SetActive(false);
    RoutineHandle h = r.StartCoroutine(r.Steps(3));
    EXPECT_FALSE(h.IsRunning());
    // On an active object the starting call would already have pushed 0, so an empty vector shows
    // the body never began.
    EXPECT_TRUE(r.steps.empty());
}

TEST_F(RoutineTest, DestroyingTheOwnerStopsItsRoutinesAndStopIsIdempotent) {
    RoutineHandle h = r.StartCoroutine(r.Steps(100));
    engine.scene.Destroy(go);
    // Checked only after a frame, so the test does not claim that Destroy stops the routine at
    // once.
    engine.Step();
    EXPECT_FALSE(h.IsRunning());
    engine.routines.Stop(h);  // stale handle (and a destroyed owner): nothing happens
    EXPECT_EQ(engine.routines.LiveCount(), 0u);
}

TEST_F(RoutineTest, StopOneRoutineLeavesTheOthers) {
    RoutineHandle a = r.StartCoroutine(r.Steps(100));
    RoutineHandle b = r.StartCoroutine(r.Steps(100));
    r.StopCoroutine(a);
    engine.Step();
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(b.IsRunning());
}

TEST(Clock, PhysicsStepsFollowScaledTime) {
    Engine engine;
    engine.clock.fixedDeltaTime = 0.02f;
    int steps = 0;
    struct Counter : Component {
        int* n = nullptr;
        void FixedUpdate() override { ++*n; }
    };
    // The pointer is set before the first frame, so FixedUpdate never meets it as null.
    engine.scene.CreateObject("c").AddComponent<Counter>().n = &steps;
    for (int i = 0; i < 60; ++i) engine.Step(1.f / 60);
    // One second of frames holds 1 / 0.02 = 50 steps, and the same second at half scale holds 25.
    // The margin of one allows for rounding at the last step.
    EXPECT_NEAR(steps, 50, 1);
    steps = 0;
    engine.clock.timeScale = 0.5f;
    for (int i = 0; i < 60; ++i) engine.Step(1.f / 60);
    EXPECT_NEAR(steps, 25, 1);
    EXPECT_NEAR(engine.clock.unscaledTime, 2.0, 1e-6);
    // Scaled time adds 1 s at full speed and 0.5 s at half speed, while unscaled time counts both
    // seconds in full.
    EXPECT_NEAR(engine.clock.time, 1.5, 1e-5);
}

}  // namespace
}  // namespace pf
