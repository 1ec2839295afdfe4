// The characters in play: running under the stick, walking by themselves, facing, seeing each other and
// switching the beam, and the invulnerability countdown.
#include "characters/player_control.h"

#include <gtest/gtest.h>

#include <cmath>

#include "characters/laser.h"
#include "common/board_fixture.h"
#include "helpers.h"
#include "platform/input.h"

namespace {

// Steers the boy with an overridden stick, runs frames, and checks his velocity, facing, beam and
// marker, then the goals the girl picks for her own walk. CharacterTest holds the girl still and
// fixes speed and camera, so results can be worked out by hand; PartnerWalkTest lets her walk
// again. Place resets both characters between cases, and a few frames must follow before sight is
// checked, because each reads the other's marker as last placed. Sight depends on distance and the
// shared MAX_LENGTH, and decides whether the boy faces the girl or his running direction and
// whether his beam is on.
float Horizontal(const pf::Vec3& v) {
    return std::hypot(v.x, v.z);
}

// In degrees: 0 looks along +z and 90 along +x.
float YawOf(const pf::Transform& t) {
    return t.eulerAngles().y;
}

class CharacterTest : public board::BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        // Tests that want the girl walking enable her agent again.
        PlayWithTheGirlHeld();
        // A known speed, so dividing the velocity by 5 gives the direction.
        board.boy().speed = 5;
        // The camera keeps a pitch of 30 in these tests; running at full speed along the ground
        // shows that the pitch does not shorten the direction.
        board.cam->transform().SetEulerAngles({30, 0, 0});
        chars::StageState(5, 5);
        // Each character reads the other's marker as last placed: let both markers settle.
        Step(2);
    }
    void TearDown() override {
        // The override sits in the current input state, not in the fixture, so it is cleared here
        // to keep it out of later tests.
        pf::InputState::Current().ClearAxisOverride();
        BoardTest::TearDown();
    }

    void Stick(float x, float z) { pf::InputState::Current().SetAxisOverride(x, z); }
    void Release() { pf::InputState::Current().ClearAxisOverride(); }
    // Both characters on the x axis, `dx` apart, facing +z again.
    void Place(float dx) {
        for (int i = 0; i < 2; ++i) {
            PlayerControl& pc = *board.characters[size_t(i)];
            // With dx = 4 the boy stands at x = -2 and the girl at x = 2.
            pc.transform().SetPosition({i == 0 ? -dx / 2 : dx / 2, 0, 0});
            pc.transform().SetRotation(pf::Quat(1, 0, 0, 0));
            // Speed left over from the previous case would otherwise carry into the next one.
            pc.rb->SetVelocity(pf::Vec3(0));
        }
    }
    Laser& BoyBeam() { return *board.boy().laserScript; }
};

TEST_F(CharacterTest, TheStickSetsTheRunningDirectionTurnedByTheCameraYawAtFullSpeed) {
    struct Case {
        const char* what;
        float stickX, stickZ, cameraYaw;
        pf::Vec3 direction;
    };
    // Direction and strength are separate: a deflection of 0.01 still runs at 5. With the camera
    // turned by 90, forward (0, 0, 1) becomes (1, 0, 0) and right becomes (0, 0, -1). The diagonal
    // (-0.2, -0.2) has length 0.283, which gives -0.7071 on each axis.
    const Case cases[] = {
        {"forward", 0, 1, 0, {0, 0, 1}},
        {"right", 1, 0, 0, {1, 0, 0}},
        {"tiny deflection", 0.01f, 0, 0, {1, 0, 0}},
        {"forward, camera turned right", 0, 1, 90, {1, 0, 0}},
        {"right, camera turned right", 1, 0, 90, {0, 0, -1}},
        {"diagonal", -0.2f, -0.2f, 0, {-0.7071f, 0, -0.7071f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(4);
        board.cam->transform().SetEulerAngles({30, c.cameraYaw, 0});
        Stick(c.stickX, c.stickZ);
        Step(2);
        const pf::Vec3 v = board.boy().rb->velocity();
        EXPECT_NEAR(Horizontal(v), 5, 1e-3f);
        EXPECT_NEAR(v.x / 5, c.direction.x, 1e-3f);
        EXPECT_NEAR(v.z / 5, c.direction.z, 1e-3f);
    }
}

TEST_F(CharacterTest, ReleasingTheStickZeroesTheVelocityVerticalPartIncluded) {
    Place(4);
    Stick(1, 0);
    Step(5);
    // Makes sure there was a velocity to zero.
    ASSERT_GT(Horizontal(board.boy().rb->velocity()), 1.f);
    Release();
    Step();
    // The whole vector is compared, so a fall speed left in y fails too.
    EXPECT_EQ(board.boy().rb->velocity(), pf::Vec3(0));
}

TEST_F(CharacterTest, WithoutSightTheRunnerTurnsSmoothlyTowardsTheStick) {
    Place(4);
    // The characters stand 4 apart, so a length of 1 puts them out of each other's sight and the
    // boy faces where he runs.
    board.gm->MAX_LENGTH = 1;  // no line of sight
    Stick(1, 0);
    Step();
    const float first = YawOf(board.boy().transform());
    // He starts at yaw 0 and the stick asks for 90. A first frame strictly between the two shows
    // that he turns gradually and does not snap.
    EXPECT_GT(first, 1.f);
    EXPECT_LT(first, 89.f);
    Step(30);
    EXPECT_NEAR(YawOf(board.boy().transform()), 90, 1.f);
    EXPECT_FALSE(board.boy().laserScript->lineLaser->enabled());
}

TEST_F(CharacterTest, InSightTheRunnerStrafesFacingThePartner) {
    Place(4);
    Stick(0, 1);
    Step(3);
    // The boy runs along +z while he keeps looking at the girl.
    const pf::Vec3 toGirl =
        glm::normalize(board.girl().transform().position() - board.boy().transform().position());
    // Allows about 0.8 degrees. The direction is taken after the steps, since running along z has
    // already changed where the girl lies from him.
    EXPECT_GT(glm::dot(board.boy().transform().forward(), toGirl), 0.9999f);
    EXPECT_NEAR(board.boy().rb->velocity().z, 5, 1e-3f);
    EXPECT_NEAR(board.boy().rb->velocity().x, 0, 1e-3f);
}

TEST_F(CharacterTest, TheBeamIsOnBetweenTwoUnitsAndMaxLengthOfMuzzleDistance) {
    // Muzzles stand 0.4 in front of each character, so facing each other they are dx - 0.8 apart.
    struct Case {
        const char* what;
        float dx;
        float maxLength;
        bool on;
    };
    // Taking off 0.8, the muzzle distances are 1.8, 2.2, 5.2 and 10.8. The first is under two
    // units, and 10.8 is too far for a length of 10 but within 20.
    const Case cases[] = {
        {"too close", 2.6f, 10, false},
        {"just far enough", 3.0f, 10, true},
        {"well inside", 6.0f, 10, true},
        {"beyond MAX_LENGTH", 11.6f, 10, false},
        {"within the pick-up's length", 11.6f, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board.gm->MAX_LENGTH = c.maxLength;
        Place(c.dx);
        // Place leaves both looking along +z; these frames let them turn to each other and the
        // beam switch.
        Step(4);
        EXPECT_EQ(BoyBeam().lineLaser->enabled(), c.on);
        EXPECT_EQ(BoyBeam().UpdateSaver, !c.on);
        // The partner's beam stays off either way.
        EXPECT_FALSE(board.girl().laserScript->lineLaser->enabled());
    }
}

TEST_F(CharacterTest, ALowEnemyBetweenThemBlocksTheSightUnlessItsLayerCountsAsSeeing) {
    struct Case {
        const char* what;
        uint32_t layers;
        bool on;
    };
    const Case cases[] = {
        {"sight on characters only", pf::Layers::GetMask("Character"), false},
        {"enemies count as seen", pf::Layers::GetMask("Character", "Enemy"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mask judges what the sight ray hit and does not filter the ray. If it did, the first
        // case would look straight through the enemy and the beam would be on.
        board.boy().layers = c.layers;
        Place(6);
        // Low enough for the beam at muzzle height to pass over it, high enough for the marker ray.
        Enemy& e = chars::MakeEnemy({0, 0, 0}, "Low", 0.4f);
        Step(4);
        // It survives the second case too, where the beam is on, because the beam passes above it.
        EXPECT_FALSE(e.isDeath);
        EXPECT_EQ(BoyBeam().lineLaser->enabled(), c.on);
        pf::Scene::Current().Destroy(e.gameObject());
        Step();
    }
}

TEST_F(CharacterTest, DuringAGrabNobodyInSightMovesButARunnerOutOfSightStillRuns) {
    struct Case {
        const char* what;
        float maxLength;
        bool runs;
    };
    const Case cases[] = {{"in sight", 10, false}, {"out of sight", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(4);
        board.gm->MAX_LENGTH = c.maxLength;
        // Lets sight settle for this length before the grab starts.
        Step(2);
        // Begun directly on the grab state, with no enemy and no captive, so the movement rule is
        // tested by itself.
        board.gm->grab.Begin();
        Stick(0, 1);
        Step(3);
        // A threshold of 1 separates standing still from running at 5.
        EXPECT_EQ(Horizontal(board.boy().rb->velocity()) > 1.f, c.runs);
        // Ended and the stick released, so the next case starts without a grab and at rest.
        board.gm->grab.End();
        Release();
        Step();
    }
}

TEST_F(CharacterTest, TheMarkerStandsUnderTheCharacterAndFacesThePartnersMarker) {
    Place(4);
    // Moved off the shared axis, so facing the partner's marker is no longer the same as facing
    // along x.
    board.boy().transform().SetPosition({-2, 0, 1});
    Step(2);
    const pf::Transform& mark = board.boy().dummy->transform();
    const pf::Vec3 p = mark.position();
    EXPECT_NEAR(p.y, 0.2f, 1e-4f);
    EXPECT_NEAR(p.x, board.boy().transform().position().x, 1e-4f);
    EXPECT_NEAR(p.z, board.boy().transform().position().z, 1e-4f);
    const pf::Vec3 toPartner = glm::normalize(board.girl().dummy->transform().position() - p);
    // Allows about 2.6 degrees.
    EXPECT_GT(glm::dot(mark.forward(), toPartner), 0.999f);
}

class PartnerWalkTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        board.girl().agent->SetEnabled(true);
    }
};

TEST_F(PartnerWalkTest, GoalsLieWithinSevenPlusThreeUnitsOfTheSteeredCharacter) {
    PlayerControl& girl = board.girl();
    int distinct = 0;
    pf::Vec3 last(0);
    for (int i = 0; i < 60; ++i) {
        // A goal of zero stands for none, so each pass forces a fresh pick on the next frame.
        girl.SetNextPos(pf::Vec3(0));
        Step();
        ASSERT_NE(girl.nextPos, pf::Vec3(0)) << "frame " << i;
        const pf::Vec3 boy = board.boy().transform().position();
        // The bound is 7 + 3 = 10, measured along the ground from where the boy stands now.
        EXPECT_LE(Horizontal(girl.nextPos - boy), 10.f + 1e-3f) << "frame " << i;
        if (girl.nextPos != last) ++distinct;
        last = girl.nextPos;
    }
    // Shows that the goals vary; a picker that kept returning the same point would pass the
    // distance check above.
    EXPECT_GT(distinct, 30);
    EXPECT_FALSE(girl.agent->isStopped());
}

TEST_F(PartnerWalkTest, ANewGoalIsPickedOnceTheMarkerIsWithinOneUnitOfTheOldOne) {
    PlayerControl& girl = board.girl();
    Step();
    const struct {
        const char* what;
        float offset;
        bool repicks;
    } cases[] = {{"near", 0.8f, true}, {"far", 3.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Measured from her marker, which is what the arrival check uses: 0.8 is inside the one
        // unit and 3.0 outside it.
        const pf::Vec3 goal = girl.dummy->transform().position() + pf::Vec3(0, 0, c.offset);
        girl.SetNextPos(goal);
        // One frame is too short for her to walk from 3.0 to within 1, so a change can only come
        // from the starting distance.
        Step();
        EXPECT_EQ(girl.nextPos != goal, c.repicks);
    }
}

// A goal she makes no headway to (an enemy holding a corridor, a goal out of reach) is given up after 1.5 s
// of game time; one she walks towards is kept.
TEST_F(PartnerWalkTest, AGoalWithoutHeadwayForOneAndAHalfSecondsIsGivenUpAndOneBeingReachedIsKept) {
    PlayerControl& girl = board.girl();
    // Slow enough that the walk takes longer than the wait.
    girl.agent->speed = 2;
    girl.agent->ApplyParameters();
    Step();
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held in place" : "walking");
        const pf::Vec3 at = girl.dummy->transform().position();
        pf::NavMeshHit hit;
        // Aims 7 units towards the middle, whichever side she is on, and takes the nearest
        // walkable point within 2. The sampled point is then used as the goal, so it is one she
        // can reach.
        ASSERT_TRUE(pf::NavMesh::SamplePosition(at + pf::Vec3(at.x > 0 ? -7.f : 7.f, 0, 0), hit, 2.f,
                                                pf::NavMesh::AllAreas));
        const pf::Vec3 goal = hit.position;
        girl.SetNextPos(goal);
        // Stopping the agent stands in for an obstacle: she has a goal but makes no headway.
        girl.agent->SetIsStopped(held);
        girl.agent->SetDestination(goal);
        StepSeconds(1.4f);
        // At 1.4 s the goal must stand in both cases; the further 0.2 s makes 1.6 s and crosses
        // the limit. Walking at 2 she has then covered about 3.2 of some 7 units, so arriving
        // cannot be the reason for a new goal.
        ASSERT_EQ(girl.nextPos, goal);
        const float left = glm::distance(girl.dummy->transform().position(), goal);
        StepSeconds(0.2f);
        EXPECT_EQ(girl.nextPos != goal, held) << left << " left to walk at 1.4 s";
        // In the held case the test had stopped the agent, so this shows that giving up a goal
        // also sets her walking again.
        EXPECT_FALSE(girl.agent->isStopped());
    }
}

TEST_F(CharacterTest, InvulnerabilityEndsWhenTheCountdownReachesZero) {
    pf::GameObject& marker = pf::Scene::Current().CreateObject("InvulMarker");
    marker.SetActive(false);
    PlayerControl& boy = board.boy();
    // The object shown for as long as the protection lasts.
    boy.invul = &marker;
    boy.StartInvul();
    EXPECT_TRUE(boy.isInvul);
    EXPECT_TRUE(marker.activeSelf());
    EXPECT_FLOAT_EQ(boy.timeRemaining, 2);
    // The two waits, 1.9 and then 0.15, bracket the two seconds from both sides.
    StepSeconds(1.9f);
    EXPECT_TRUE(boy.isInvul);
    StepSeconds(0.15f);
    EXPECT_FALSE(boy.isInvul);
    EXPECT_FALSE(marker.activeSelf());

    // A remaining time of exactly zero ends on the next update.
    boy.isInvul = true;
    // Set by hand to hit the boundary exactly, which stepping by frames would not reliably do.
    boy.timeRemaining = 0;
    Step();
    EXPECT_FALSE(boy.isInvul);
}

TEST_F(CharacterTest, OutsideALevelOnlyTheCountdownAndTheMarkerRun) {
    board.gm->SetIsGameplay(false);
    Place(4);
    Stick(1, 0);
    board.boy().StartInvul();
    Step(3);
    // The stick is fully deflected, so standing still comes from being outside a level.
    EXPECT_NEAR(Horizontal(board.boy().rb->velocity()), 0.f, 1e-4f);
    EXPECT_FALSE(BoyBeam().lineLaser->enabled());
    EXPECT_LT(board.boy().timeRemaining, 2.f);
    // Place put him at x = -2, and the marker has followed him there.
    EXPECT_NEAR(board.boy().dummy->transform().position().x, -2, 1e-3f);
}

}  // namespace
