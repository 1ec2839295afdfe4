// The procedural motion the window draws for each animator state, and where it applies: about the animated
// object's feet, to everything under it, without moving any game transform.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "app/draw/renderer.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace {

using app::AnimatedModel;
using app::StateMotion;
using pf::Mat4;
using pf::Vec3;

// The fourth component of 1 lets the matrix's translation apply. The tests below follow a body
// through the feet and head points obtained this way.
Vec3 Point(const Mat4& m, Vec3 p) { return Vec3(m * pf::Vec4(p, 1)); }
// A fourth component of 0 drops the translation, and normalizing removes the scale, so only the
// tilt is left even while a state shrinks the body.
Vec3 Up(const Mat4& m) { return glm::normalize(Vec3(m * pf::Vec4(0, 1, 0, 0))); }

// One row samples a state at one moment, and `holds` judges the outcome by loose limits instead of
// exact matrices, so a motion can be tuned without rewriting the table. The lambdas capture
// nothing, which is what lets them convert to plain function pointers.
struct Pose {
    const char* state;
    float t;  // seconds into the state
    // What must hold of the drawn body: its feet (origin), its head (0, 1.4, 0) and its up axis.
    bool (*holds)(Vec3 feet, Vec3 head, Vec3 up);
    const char* what;
};

// Puts the state, the time and the expectation in gtest's output, where the function pointer would
// say nothing.
void PrintTo(const Pose& p, std::ostream* os) { *os << p.state << " at " << p.t << " s: " << p.what; }

// The limits on the up axis are cosines: below 0.3 means tilted more than about 72 degrees from
// vertical. "Lose" needs a lean towards +z with up.y above 0.7, so less than about 46 degrees. The
// unknown state compares exactly, because it must leave points untouched.
const Pose kPoses[] = {
    {"Death", 2.f, [](Vec3, Vec3 head, Vec3 up) { return std::fabs(up.y) < 0.3f && head.y < 0.4f; },
     "lies on the ground"},
    {"Death", 0.f, [](Vec3 feet, Vec3, Vec3 up) { return up.y > 0.99f && std::fabs(feet.y) < 1e-4f; },
     "starts upright"},
    {"Lose", 2.f, [](Vec3, Vec3, Vec3 up) { return up.z > 0.3f && up.y > 0.7f; }, "slumps forward"},
    {"Winning", 0.35f, [](Vec3 feet, Vec3, Vec3) { return feet.y > 0.3f; }, "is in the air mid-hop"},
    {"Winning", 0.f, [](Vec3 feet, Vec3, Vec3) { return feet.y < 0.02f; }, "takes off from the ground"},
    {"Start", 0.f, [](Vec3, Vec3 head, Vec3) { return head.y < 0.1f; }, "begins under the ground, tiny"},
    {"Start", 1.f, [](Vec3 feet, Vec3 head, Vec3) { return std::fabs(feet.y) < 1e-4f && std::fabs(head.y - 1.4f) < 1e-4f; },
     "has risen to its full size"},
    {"Scared", 0.3f, [](Vec3 feet, Vec3 head, Vec3) { return std::fabs(feet.x) < 0.1f && head.y < 1.35f; },
     "crouches where it stands"},
    {"Jump", 0.3f, [](Vec3 feet, Vec3 head, Vec3) { return feet == Vec3(0) && head == Vec3(0, 1.4f, 0); },
     "an unknown state stands still"},
};

class StatePoseTest : public testing::TestWithParam<Pose> {};

TEST_P(StatePoseTest, DrawsTheBodyAsTheStateSays) {
    const Pose& p = GetParam();
    // The phase is fixed at 0, so each row depends only on its state and time.
    const Mat4 m = StateMotion(p.state, p.t, 0.f);
    const Vec3 feet = Point(m, Vec3(0)), head = Point(m, Vec3(0, 1.4f, 0)), up = Up(m);
    EXPECT_TRUE(p.holds(feet, head, up)) << "feet " << feet.x << "," << feet.y << "," << feet.z << "  head "
                                         << head.x << "," << head.y << "," << head.z << "  up " << up.x << ","
                                         << up.y << "," << up.z;
}

INSTANTIATE_TEST_SUITE_P(States, StatePoseTest, testing::ValuesIn(kPoses));

TEST(StateMotionTest, LoopingStatesKeepMovingAndNeverSinkIntoTheGround) {
    // These are sampled as repeating motions, while "Death", "Lose" and "Start" are left to the
    // table above, which checks where they begin or end.
    for (const char* state : {"Walk", "Idle", "IdlePose", "Scared", "Winning"}) {
        float lowest = 1e9f, spread = 0;
        const Vec3 first = Point(StateMotion(state, 0.f, 0.f), Vec3(0, 1.4f, 0));
        // 200 samples at 0.013 s cover about 2.6 s, finely enough to catch a short dip of the feet
        // between the extremes of a cycle.
        for (int i = 0; i < 200; ++i) {
            const Mat4 m = StateMotion(state, float(i) * 0.013f, 0.f);
            lowest = std::min(lowest, Point(m, Vec3(0)).y);
            // The head is compared with its place at time 0, so a motion that only bends or scales
            // the body counts even if the feet stay put.
            spread = std::max(spread, glm::distance(Point(m, Vec3(0, 1.4f, 0)), first));
        }
        EXPECT_GE(lowest, -1e-4f) << state;
        EXPECT_GT(spread, 0.005f) << state << " should visibly move";
    }
}

TEST(StateMotionTest, ThePhaseShiftsACrowdOutOfStep) {
    // State and time are equal in both calls, so any distance between the points comes from the
    // phase alone.
    const Vec3 a = Point(StateMotion("Walk", 0.1f, 0.f), Vec3(0, 1, 0));
    const Vec3 b = Point(StateMotion("Walk", 0.1f, 0.137f), Vec3(0, 1, 0));
    EXPECT_GT(glm::distance(a, b), 0.005f);
}

TEST(AnimatedModelTest, MovesPartsAboutTheAnimatedRootAndLeavesGameTransformsAlone) {
    pf::Engine engine;
    pf::GameObject& root = engine.scene.CreateObject("Enemy");
    // An offset and a quarter turn make the root's frame differ from the world's, so a motion
    // applied about the wrong point or along world axes would miss the expected place.
    root.transform().SetPosition(Vec3(4, 0, -2));
    root.transform().SetEulerAngles(Vec3(0, 90, 0));
    auto& animator = root.AddComponent<pf::Animator>();
    pf::GameObject& body = engine.scene.CreateObject("Body", &root.transform());
    body.transform().SetLocalPosition(Vec3(0, 0.65f, 0));
    body.AddComponent<pf::Renderer>();

    // No state with a motion: the drawn matrix is the world matrix.
    animator.defaultState = "None";
    // Compared exactly: without a motion the world matrix has to come back unchanged, not rebuilt
    // with rounding errors.
    EXPECT_EQ(AnimatedModel(body.transform(), 5.0), body.transform().localToWorldMatrix());

    animator.Play("Death");
    // AnimatedModel takes a time on the engine's clock, whereas StateMotion takes seconds into the
    // state. Adding 2 to the start time makes it match the 2.f below.
    const double now = animator.stateStartTime() + 2.0;
    const Mat4 drawn = AnimatedModel(body.transform(), now);
    // The body has toppled about the root's feet, in the root's own frame (turned a quarter to the right).
    const Vec3 centre = Point(drawn, Vec3(0));
    // Read from right to left: the body's offset under the root, then the motion in the root's
    // frame, then the root's place in the world. In any other order the body would not topple
    // about the root's feet.
    const Vec3 expected = Point(root.transform().localToWorldMatrix() * StateMotion("Death", 2.f, 0.f), Vec3(0, 0.65f, 0));
    EXPECT_LT(glm::distance(centre, expected), 1e-4f);
    EXPECT_LT(centre.y, 0.2f);
    // A yaw of 90 degrees turns the root's forward axis from +z to +x, so falling backwards moves
    // the body's centre along world x, away from 4.
    EXPECT_GT(std::fabs(centre.x - 4.f), 0.4f) << "falls along the root's own back, which faces -x";
    EXPECT_LT(glm::distance(body.transform().position(), Vec3(4, 0.65f, -2)), 1e-5f)
        << "the game's transform stays where it is";
}

TEST(InInterfaceTest, MeshesUnderACanvasBelongToTheInterface) {
    pf::Engine engine;
    pf::GameObject& canvas = engine.scene.CreateObject("Canvas");
    canvas.AddComponent<pf::Canvas>();
    pf::GameObject& figure = engine.scene.CreateObject("Figure", &canvas.transform());
    // Two levels below the canvas, so looking only at the direct parent would not be enough.
    pf::GameObject& part = engine.scene.CreateObject("Part", &figure.transform());
    pf::GameObject& world = engine.scene.CreateObject("Tree");
    EXPECT_TRUE(app::InInterface(part.transform()));
    EXPECT_FALSE(app::InInterface(world.transform()));
}

}  // namespace

namespace {

TEST(FreezeLookTest, ABodyShowingItsAdditiveShellIsFrozenAndOneWithoutIsNot) {
    pf::Engine engine;
    pf::GameObject& enemy = engine.scene.CreateObject("Enemy");
    enemy.AddComponent<pf::Animator>();
    pf::GameObject& body = engine.scene.CreateObject("Body", &enemy.transform());
    body.AddComponent<pf::Renderer>().mesh = pf::MeshKind::Capsule;
    // The shell is a sibling of the body, not its child, so it has to be looked for from the
    // animated root.
    pf::GameObject& shell = engine.scene.CreateObject("FreezeEffect", &enemy.transform());
    auto& glow = shell.AddComponent<pf::Renderer>();
    glow.mesh = pf::MeshKind::Sphere;
    glow.material.shader = "Additive";

    // Starting at the body, the search climbs to the ancestor that carries the Animator; the shell
    // checks below begin from that same transform.
    EXPECT_EQ(app::AnimatedRoot(body.transform()), &enemy.transform());
    EXPECT_TRUE(app::WearsFreezeShell(enemy.transform()));
    shell.SetActive(false);
    EXPECT_FALSE(app::WearsFreezeShell(enemy.transform())) << "the shell is hidden when the freeze ends";
    // Shown again so that the mesh is the only thing left that can decide the next check.
    shell.SetActive(true);
    glow.mesh = pf::MeshKind::Cylinder;  // a flat additive ring (the invulnerability mark) is no ice
    EXPECT_FALSE(app::WearsFreezeShell(enemy.transform()));
}

}  // namespace
