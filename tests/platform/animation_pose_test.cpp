// The poses an animator's state makes, evaluated in the engine each frame, and where they apply: about the
// animated object's feet, to every mesh under it in the draw list, without moving any game transform.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace {

using pf::Mat4;
using pf::Vec3;

// Goes through the name lookup as well as the pose, so a state whose name leads to the wrong clip
// fails here too.
Mat4 StateMotion(std::string_view state, float t, float phase) {
    return pf::EvaluatePose(pf::ClipForState(state), t, phase).motion;
}
// The 1 in w lets the matrix's translation count. The resulting w is dropped without a division,
// which suits affine matrices only.
Vec3 Point(const Mat4& m, Vec3 p) {
    return Vec3(m * pf::Vec4(p, 1));
}
// With 0 in w the translation drops out, and normalising removes any scale, so up.y is the cosine
// of the body's tilt: 1 upright, 0 lying flat.
Vec3 Up(const Mat4& m) {
    return glm::normalize(Vec3(m * pf::Vec4(0, 1, 0, 0)));
}

// Matches by the renderer's address and returns null when it has no item, as after it is disabled.
// The tests ask again after each Refresh instead of keeping the pointer.
const pf::RenderItem* ItemOf(const pf::Renderer& r) {
    for (const pf::RenderItem& i : pf::DrawList::Find()->Items())
        if (i.renderer == &r) return &i;
    return nullptr;
}

struct Pose {
    const char* state;
    float t;  // seconds into the state
    // What must hold of the drawn body: its feet (origin), its head (0, 1.4, 0) and its up axis.
    bool (*holds)(Vec3 feet, Vec3 head, Vec3 up);
    const char* what;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Pose's namespace.
// Without it a failing row is printed as raw bytes, not as "Topple at 2 s: lies on the ground".
void PrintTo(const Pose& p, std::ostream* os) {
    *os << p.state << " at " << p.t << " s: " << p.what;
}

// The bounds on up are cosines and sines of the tilt. Topple's up.y below 0.3 asks for more than
// about 72 degrees from upright; Slump's up.z above 0.3 with up.y above 0.7 asks for a forward
// lean between about 17 and 46 degrees. The Jump row compares exactly, because an identity matrix
// returns its points unrounded.
const Pose kPoses[] = {
    {"Topple", 2.f, [](Vec3, Vec3 head, Vec3 up) { return std::fabs(up.y) < 0.3f && head.y < 0.4f; },
     "lies on the ground"},
    {"Topple", 0.f, [](Vec3 feet, Vec3, Vec3 up) { return up.y > 0.99f && std::fabs(feet.y) < 1e-4f; },
     "starts upright"},
    {"Slump", 2.f, [](Vec3, Vec3, Vec3 up) { return up.z > 0.3f && up.y > 0.7f; }, "slumps forward"},
    {"Hop", 0.35f, [](Vec3 feet, Vec3, Vec3) { return feet.y > 0.3f; }, "is in the air mid-hop"},
    {"Hop", 0.f, [](Vec3 feet, Vec3, Vec3) { return feet.y < 0.02f; }, "takes off from the ground"},
    {"Rise", 0.f, [](Vec3, Vec3 head, Vec3) { return head.y < 0.1f; }, "begins under the ground, tiny"},
    {"Rise", 1.f,
     [](Vec3 feet, Vec3 head, Vec3) { return std::fabs(feet.y) < 1e-4f && std::fabs(head.y - 1.4f) < 1e-4f; },
     "has risen to its full size"},
    {"Tremble", 0.3f, [](Vec3 feet, Vec3 head, Vec3) { return std::fabs(feet.x) < 0.1f && head.y < 1.35f; },
     "crouches where it stands"},
    {"Jump", 0.3f, [](Vec3 feet, Vec3 head, Vec3) { return feet == Vec3(0) && head == Vec3(0, 1.4f, 0); },
     "an unknown state stands still"},
};

class StatePoseTest : public testing::TestWithParam<Pose> {};

TEST_P(StatePoseTest, DrawsTheBodyAsTheStateSays) {
    const Pose& p = GetParam();
    const Mat4 m = StateMotion(p.state, p.t, 0.f);
    const Vec3 feet = Point(m, Vec3(0)), head = Point(m, Vec3(0, 1.4f, 0)), up = Up(m);
    EXPECT_TRUE(p.holds(feet, head, up))
        << "feet " << feet.x << "," << feet.y << "," << feet.z << "  head " << head.x << "," << head.y << ","
        << head.z << "  up " << up.x << "," << up.y << "," << up.z;
}

INSTANTIATE_TEST_SUITE_P(States, StatePoseTest, testing::ValuesIn(kPoses));

TEST(StateMotionTest, LoopingStatesKeepMovingAndNeverSinkIntoTheGround) {
    for (const char* state : {"Bob", "Breathe", "Sway", "Tremble", "Hop"}) {
        float lowest = 1e9f, spread = 0;
        // The head is watched for movement because turning or stretching about the feet leaves the
        // origin where it is; the origin serves for the ground check.
        const Vec3 first = Point(StateMotion(state, 0.f, 0.f), Vec3(0, 1.4f, 0));
        // 200 samples 13 ms apart cover about 2.6 s. A Bob cycle of 1/1.8 s is about 42.7 samples,
        // so successive cycles are sampled at different places.
        for (int i = 0; i < 200; ++i) {
            const Mat4 m = StateMotion(state, float(i) * 0.013f, 0.f);
            lowest = std::min(lowest, Point(m, Vec3(0)).y);
            spread = std::max(spread, glm::distance(Point(m, Vec3(0, 1.4f, 0)), first));
        }
        EXPECT_GE(lowest, -1e-4f) << state;
        EXPECT_GT(spread, 0.005f) << state << " should visibly move";
    }
}

TEST(StateMotionTest, ThePhaseShiftsACrowdOutOfStep) {
    const Vec3 a = Point(StateMotion("Bob", 0.1f, 0.f), Vec3(0, 1, 0));
    const Vec3 b = Point(StateMotion("Bob", 0.1f, 0.137f), Vec3(0, 1, 0));
    EXPECT_GT(glm::distance(a, b), 0.005f);
}

TEST(PosePhaseTest, LoopsWrapInsideTheirCycleAndOneShotsStopAtTheEnd) {
    // A walk cycle is 1/1.8 s: a quarter of it in, and the same place one cycle later.
    EXPECT_NEAR(pf::EvaluatePose(pf::PoseClip::Bob, 0.25f / 1.8f, 0).phase, 0.25f, 1e-4f);
    EXPECT_NEAR(pf::EvaluatePose(pf::PoseClip::Bob, 1.25f / 1.8f, 0).phase, 0.25f, 1e-3f);
    // Each time is paired with an offset of half a cycle, and the result must still lie inside the
    // cycle. The upper bound is strict: 1 would be the start of the next cycle, which is 0.
    for (float t : {0.f, 0.3f, 7.f, 1000.f}) {
        const float p = pf::EvaluatePose(pf::PoseClip::Breathe, t, 0.5f).phase;
        EXPECT_GE(p, 0.f);
        EXPECT_LT(p, 1.f);
    }
    // Half way at 0.275 s means the fall takes 0.55 s. After that the phase is held at 1; if it
    // wrapped, the body would stand up and fall again.
    EXPECT_NEAR(pf::EvaluatePose(pf::PoseClip::Topple, 0.275f, 0).phase, 0.5f, 1e-4f);
    EXPECT_EQ(pf::EvaluatePose(pf::PoseClip::Topple, 9.f, 0).phase, 1.f);
    // The ground shadow of a toppled body fades out after it has fallen, and only then.
    EXPECT_EQ(pf::EvaluatePose(pf::PoseClip::Topple, 0.3f, 0).shadow, 1.f);
    // The phase has been at 1 since 0.55 s, so the fade has to follow the time in the state
    // instead: full at 0.3 s, half at 1.1 s, gone by 3 s.
    EXPECT_NEAR(pf::EvaluatePose(pf::PoseClip::Topple, 1.1f, 0).shadow, 0.5f, 1e-4f);
    EXPECT_EQ(pf::EvaluatePose(pf::PoseClip::Topple, 3.f, 0).shadow, 0.f);
    EXPECT_EQ(pf::EvaluatePose(pf::PoseClip::Bob, 3.f, 0).shadow, 1.f);
}

TEST(PoseNameTest, EveryStateWithAClipNamesItBackAndOthersStandStill) {
    for (const char* state : {"Breathe", "Bob", "Sway", "Rise", "Topple", "Tremble", "Hop", "Slump"}) {
        EXPECT_NE(pf::ClipForState(state), pf::PoseClip::Still) << state;
        EXPECT_EQ(pf::ToString(pf::ClipForState(state)), state);
    }
    EXPECT_EQ(pf::ClipForState("walk"), pf::PoseClip::Still) << "names are exact";
    EXPECT_EQ(pf::ToString(pf::ClipForState("")), "Still");
}

TEST(PoseNameTest, AGamesStateNamesPlayTheClipsItsTableGives) {
    // Static storage keeps the rows alive for as long as the table can be installed. Hop is given
    // a clip other than its own, so the test shows which name wins.
    static constexpr pf::StateClip kTable[] = {{"Run", pf::PoseClip::Bob}, {"Hop", pf::PoseClip::Slump}};
    pf::SetStateClips(kTable);
    EXPECT_EQ(pf::ClipForState("Run"), pf::PoseClip::Bob);
    EXPECT_EQ(pf::ClipForState("Hop"), pf::PoseClip::Slump) << "the game's name comes first";
    EXPECT_EQ(pf::ClipForState("Topple"), pf::PoseClip::Topple) << "a clip's own name still plays it";
    EXPECT_EQ(pf::ClipForState("Jump"), pf::PoseClip::Still);
    // The table stays in force after the call that sets it. Left in place, it would make Hop play
    // Slump for later tests in this process; an empty table brings back the clips' own names.
    pf::SetStateClips({});
    EXPECT_EQ(pf::ClipForState("Run"), pf::PoseClip::Still);
}

TEST(AnimatedModelTest, MovesPartsAboutTheAnimatedRootAndLeavesGameTransformsAlone) {
    pf::Engine engine;
    pf::GameObject& root = engine.scene.CreateObject("Enemy");
    root.transform().SetPosition(Vec3(4, 0, -2));
    // The quarter turn sets the root's axes apart from the world's, so a motion applied in world
    // space would send the body along z instead of x.
    root.transform().SetEulerAngles(Vec3(0, 90, 0));
    auto& animator = root.AddComponent<pf::Animator>();
    pf::GameObject& body = engine.scene.CreateObject("Body", &root.transform());
    body.transform().SetLocalPosition(Vec3(0, 0.65f, 0));
    auto& renderer = body.AddComponent<pf::Renderer>();
    pf::DrawList& list = *pf::DrawList::Find();

    // No state with a motion: the drawn matrix is the world matrix.
    animator.defaultState = "None";
    list.Refresh(5.0);
    ASSERT_NE(ItemOf(renderer), nullptr);
    EXPECT_EQ(ItemOf(renderer)->model, body.transform().localToWorldMatrix());
    EXPECT_EQ(animator.pose().clip, pf::PoseClip::Still);

    animator.Play("Topple");
    // Counted from the animator's own start time, the state is 2 s old whatever the engine's clock
    // reads, matching the 2 s given to StateMotion below.
    const double now = animator.stateStartTime() + 2.0;
    list.Refresh(now);
    const Mat4 drawn = ItemOf(renderer)->model;
    // The body has toppled about the root's feet, in the root's own frame (turned a quarter to the right).
    const Vec3 centre = Point(drawn, Vec3(0));
    // Read from right to left: the body's place in the root's frame, then the motion about the
    // root's feet, then the root's placement in the world. With the motion outermost, the body
    // would turn about the world's origin instead.
    const Vec3 expected =
        Point(root.transform().localToWorldMatrix() * StateMotion("Topple", 2.f, 0.f), Vec3(0, 0.65f, 0));
    EXPECT_LT(glm::distance(centre, expected), 1e-4f);
    EXPECT_LT(centre.y, 0.2f);
    EXPECT_GT(std::fabs(centre.x - 4.f), 0.4f) << "falls along the root's own back, which faces -x";
    EXPECT_LT(glm::distance(body.transform().position(), Vec3(4, 0.65f, -2)), 1e-5f)
        << "the game's transform stays where it is";

    // A frozen part is drawn where the game put it, whatever the pose.
    renderer.flags.frozen = true;
    list.Refresh(now);
    EXPECT_EQ(ItemOf(renderer)->model, body.transform().localToWorldMatrix());
}

// Where a hand or a foot hanging 0.4 below its pivot is drawn, in the pivot's own space, at `pose`.
Vec3 LimbEnd(const pf::AnimPose& pose, pf::Limb limb) {
    // At rest the end is at (0, -0.4, 0), so z shows the swing along the way and y climbs from
    // -0.4 as the limb is raised.
    return Point(pf::LimbMotion(pose, limb), Vec3(0, -0.4f, 0));
}

TEST(LimbMotionTest, LegsSwingInOppositionArmsFlyUpInADeathAndOthersHangStill) {
    const pf::AnimPose stride = pf::EvaluatePose(pf::PoseClip::Bob, 0.25f / 1.8f, 0);  // a quarter cycle
    const Vec3 left = LimbEnd(stride, pf::Limb::LeftLeg), right = LimbEnd(stride, pf::Limb::RightLeg);
    EXPECT_GT(std::fabs(left.z), 0.15f) << "a stride moves the foot along the way";
    EXPECT_LT(left.z * right.z, 0.f) << "one foot ahead, the other behind";
    EXPECT_LT(LimbEnd(stride, pf::Limb::LeftArm).z * left.z, 0.f) << "an arm swings against its own leg";

    const pf::AnimPose dead = pf::EvaluatePose(pf::PoseClip::Topple, 2.f, 0);
    // On a limb 0.4 long, an end 0.2 above the pivot means the arm points at least 30 degrees
    // above level.
    EXPECT_GT(LimbEnd(dead, pf::Limb::LeftArm).y, 0.2f) << "arms thrown up over the shoulders";

    // Three separate reasons for a limb to stay put: a clip without motion, a part that is no
    // limb, and a clip that moves the body but not this arm.
    struct Case {
        pf::PoseClip clip;
        pf::Limb limb;
    } still[] = {{pf::PoseClip::Still, pf::Limb::LeftLeg},
                 {pf::PoseClip::Bob, pf::Limb::None},
                 {pf::PoseClip::Rise, pf::Limb::RightArm}};
    for (const Case& c : still) {
        SCOPED_TRACE(std::string(pf::ToString(c.clip)) + " limb " + std::to_string(int(c.limb)));
        EXPECT_EQ(pf::LimbMotion(pf::EvaluatePose(c.clip, 0.3f, 0), c.limb), Mat4(1));
    }
}

TEST(AnimatedModelTest, ALimbTurnsAboutItsParentsOriginAndStandsStillWhenFrozen) {
    pf::Engine engine;
    pf::GameObject& root = engine.scene.CreateObject("Hero");
    auto& animator = root.AddComponent<pf::Animator>();
    pf::GameObject& hip = engine.scene.CreateObject("Hip", &root.transform());
    hip.transform().SetLocalPosition(Vec3(0.1f, 0.5f, 0));
    pf::GameObject& leg = engine.scene.CreateObject("Leg", &hip.transform());
    // The leg's origin is 0.25 below the hip, so it travels on an arc when the leg turns about the
    // hip. Turned about itself, it would not swing.
    leg.transform().SetLocalPosition(Vec3(0, -0.25f, 0));
    auto& renderer = leg.AddComponent<pf::Renderer>();
    renderer.limb = pf::Limb::LeftLeg;
    pf::DrawList& list = *pf::DrawList::Find();
    animator.Play("Bob");  // the walk's clip, by its own name (no game's state table here)
    const double now = animator.stateStartTime() + 0.25 / 1.8;
    list.Refresh(now);
    const Vec3 knee = Point(ItemOf(renderer)->model, Vec3(0));
    // The root stands at the world's origin, so the hip's local position is its world position too
    // and worldMotion applies to it directly. Measuring from the moved hip keeps the body's own
    // bob out of the distance.
    const Vec3 pivot = Point(animator.worldMotion(), Vec3(0.1f, 0.5f, 0));
    EXPECT_NEAR(glm::distance(knee, pivot), 0.25f, 1e-4f) << "the leg keeps its length from the hip";
    EXPECT_GT(std::fabs(knee.z), 0.05f) << "and swings along the way";

    renderer.flags.frozen = true;
    list.Refresh(now);
    EXPECT_EQ(ItemOf(renderer)->model, leg.transform().localToWorldMatrix());
}

TEST(RenderListTest, TheEngineFrameEvaluatesPosesSoHeadlessRunsSeeThem) {
    pf::Engine engine;
    pf::GameObject& root = engine.scene.CreateObject("Figure");
    auto& animator = root.AddComponent<pf::Animator>();
    animator.Play("Bob");
    pf::GameObject& part = engine.scene.CreateObject("Part", &root.transform());
    auto& renderer = part.AddComponent<pf::Renderer>();
    engine.Step(0.1f);
    EXPECT_EQ(animator.pose().clip, pf::PoseClip::Bob);
    EXPECT_GT(animator.pose().time, 0.f);
    // Copied out, because the next Step changes the animator's pose. Each 0.1 s moves Bob on by
    // 0.18 of a cycle, so wrapping cannot bring back the same phase.
    const float phase = animator.pose().phase;
    engine.Step(0.1f);
    EXPECT_NE(animator.pose().phase, phase) << "it goes on from frame to frame, with no one drawing";
    // What a front end draws from: the motion too, and the parts moved by it.
    pf::DrawList::Find()->Refresh(pf::Time::UnscaledTime());
    EXPECT_NE(animator.worldMotion(), Mat4(1)) << "a walking body bobs";
    EXPECT_EQ(ItemOf(renderer)->model, animator.worldMotion() * part.transform().localToWorldMatrix());
}

TEST(RenderListTest, FollowsReparentingAndTheBodysAnimatorBeingSwitchedOff) {
    pf::Engine engine;
    pf::GameObject& walker = engine.scene.CreateObject("Walker");
    walker.transform().SetPosition(Vec3(3, 0, 0));
    auto& animator = walker.AddComponent<pf::Animator>();
    animator.Play("Topple");
    pf::GameObject& loose = engine.scene.CreateObject("Loose");
    loose.transform().SetPosition(Vec3(0, 1, 0));
    auto& renderer = loose.AddComponent<pf::Renderer>();
    pf::DrawList& list = *pf::DrawList::Find();
    const double later = animator.stateStartTime() + 2.0;

    list.Refresh(later);
    EXPECT_FALSE(ItemOf(renderer)->body);
    EXPECT_EQ(ItemOf(renderer)->model, loose.transform().localToWorldMatrix());

    // The test does not tell the list about the new parent; Refresh has to notice it.
    loose.transform().SetParent(&walker.transform());
    list.Refresh(later);
    EXPECT_EQ(ItemOf(renderer)->body.Get(), &animator) << "a reparented part follows its new body";
    EXPECT_NE(ItemOf(renderer)->model, loose.transform().localToWorldMatrix());

    animator.SetEnabled(false);
    list.Refresh(later);
    EXPECT_FALSE(ItemOf(renderer)->body) << "a switched-off animator moves nothing";
    // The part is still the walker's child, so the plain world matrix comes from the disabled
    // animator and not from a change of parent.
    EXPECT_EQ(ItemOf(renderer)->model, loose.transform().localToWorldMatrix());

    renderer.SetEnabled(false);
    list.Refresh(later);
    EXPECT_EQ(ItemOf(renderer), nullptr) << "a disabled renderer leaves the list";
}

TEST(RenderListTest, MovingThingsIsNoReasonToLookUpTheBodiesAgain) {
    pf::Engine engine;
    pf::GameObject& root = engine.scene.CreateObject("Walker");
    root.AddComponent<pf::Animator>().Play("Bob");
    pf::GameObject& part = engine.scene.CreateObject("Part", &root.transform());
    part.AddComponent<pf::Renderer>();
    pf::DrawList& list = *pf::DrawList::Find();
    auto frame = [&] {
        engine.Step(0.02f);
        list.Refresh(pf::Time::UnscaledTime());
    };
    frame();
    // The first frame has to link the new objects, so the baseline is taken after it.
    const int settled = list.relinkCount();
    for (int i = 0; i < 30; ++i) {
        // Both the animated root and the part under it move, so a relink set off by either
        // transform would raise the count.
        root.transform().SetPosition(Vec3(float(i) * 0.1f, 0, 0));
        part.transform().SetLocalEulerAngles(Vec3(0, float(i) * 3.f, 0));
        frame();
    }
    EXPECT_EQ(list.relinkCount(), settled) << "placements and poses change every frame, links do not";
    pf::GameObject& hat = engine.scene.CreateObject("Hat");
    hat.AddComponent<pf::Renderer>();
    hat.transform().SetParent(&part.transform());
    frame();
    EXPECT_EQ(list.relinkCount(), settled + 1) << "a new drawable and a reparenting: once, on the next frame";
    // The hat is two levels below the animator, so the search has to climb past the part.
    EXPECT_EQ(ItemOf(*hat.GetComponent<pf::Renderer>())->body.Get(), root.GetComponent<pf::Animator>());
}

TEST(InInterfaceTest, MeshesUnderACanvasBelongToTheInterface) {
    pf::Engine engine;
    pf::GameObject& canvas = engine.scene.CreateObject("Canvas");
    canvas.AddComponent<pf::Canvas>();
    // Figure stands between the canvas and the mesh, so a look at the direct parent alone would
    // miss the canvas.
    pf::GameObject& figure = engine.scene.CreateObject("Figure", &canvas.transform());
    pf::GameObject& part = engine.scene.CreateObject("Part", &figure.transform());
    pf::GameObject& world = engine.scene.CreateObject("Tree");
    auto& inside = part.AddComponent<pf::Renderer>();
    auto& outside = world.AddComponent<pf::Renderer>();
    pf::DrawList::Find()->Refresh(0);
    EXPECT_TRUE(ItemOf(inside)->inInterface);
    EXPECT_FALSE(ItemOf(outside)->inInterface);
}

}  // namespace
