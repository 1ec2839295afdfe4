// The beam on its own: what its ray decides, where the line is drawn, tiling, width and switching.
#include "characters/laser.h"

#include <gtest/gtest.h>

#include "common/board_fixture.h"
#include "helpers.h"

namespace {

void ExpectNear(const pf::Vec3& a, const pf::Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class BeamTest : public board::BoardTest {
protected:
    board::Options BoardOptions() const override {
        board::Options o;
        o.characters = false;
        o.scenery = false;
        o.boot = false;
        return o;
    }
    void SetUp() override {
        BoardTest::SetUp();
        board.gm->SetIsGameplay(true);
        // A stage with enemies left to spawn: no kill here ends the level.
        chars::StageState(5, 5);
    }

    // The beam at (0, 1, 0) looking down +x; the partner's muzzle at (partnerX, 1, 0).
    chars::FreeBeam Beam(float partnerX = 4, float maxLength = 10) {
        partnerMuzzle = &chars::MakePartner({partnerX, 0, 0});
        chars::FreeBeam b = chars::MakeFreeBeam({0, 1, 0}, {1, 0, 0}, partnerMuzzle.Get(), maxLength);
        b.laser->EnableLaser();
        return b;
    }

    pf::Ref<pf::Transform> partnerMuzzle;
};

TEST_F(BeamTest, AnEnemyInFrontOfThePartnerDiesAndTheBeamStillEndsAtThePartnersMuzzle) {
    chars::FreeBeam b = Beam();
    Enemy& enemy = chars::MakeEnemy({2, 0, 0});
    Step();
    EXPECT_TRUE(enemy.isDeath);
    EXPECT_EQ(board.gm->TempMoney(), 120);
    ExpectNear(b.line->GetPosition(0), {0, 1, 0});
    ExpectNear(b.line->GetPosition(1), partnerMuzzle->position());
    EXPECT_TRUE(b.ownEffect->isPlaying());
}

TEST_F(BeamTest, AnEnemyBehindThePartnerSurvives) {
    chars::FreeBeam b = Beam();
    Enemy& enemy = chars::MakeEnemy({6, 0, 0});
    Step(10);
    EXPECT_FALSE(enemy.isDeath);
    ExpectNear(b.line->GetPosition(1), partnerMuzzle->position());
}

TEST_F(BeamTest, AtMostOneEnemyDiesPerFrameAndTheRayPassesOnOnceItsCollidersAreOff) {
    Beam(8);
    Enemy& first = chars::MakeEnemy({2, 0, 0}, "First");
    Enemy& second = chars::MakeEnemy({4, 0, 0}, "Second");
    Step();
    EXPECT_TRUE(first.isDeath);
    EXPECT_FALSE(second.isDeath);
    Step(5);
    EXPECT_TRUE(second.isDeath);
    EXPECT_EQ(board.gm->TempMoney(), 240);
}

TEST_F(BeamTest, TheEndEffectSitsOffThePartnersMuzzleAlongTheHitSurfacesNormal) {
    chars::FreeBeam b = Beam();
    b.laser->HitOffset = 0.5f;
    Step();
    // The partner's box faces the beam with its -x side.
    ExpectNear(b.hitEffect->transform().position(), partnerMuzzle->position() + pf::Vec3(-0.5f, 0, 0));
}

TEST_F(BeamTest, NothingHitDrawsMaxLengthStraightAheadAndStopsTheEndEffects) {
    struct Case {
        const char* what;
        float partnerX;
        float maxLength;
    };
    const Case cases[] = {{"partner beyond reach", 15, 10}, {"short reach", 4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chars::FreeBeam b = Beam(c.partnerX, c.maxLength);
        b.hitFx->Play();
        Step();
        ExpectNear(b.line->GetPosition(1), {c.maxLength, 1, 0});
        ExpectNear(b.hitEffect->transform().position(), {c.maxLength, 1, 0});
        EXPECT_FALSE(b.hitFx->isPlaying());
        EXPECT_TRUE(b.line->enabled());
        board.gm->SetIsGameplay(false);  // park this beam before the next case
        Step();
        board.gm->SetIsGameplay(true);
        pf::Scene::Current().Destroy(b.laser->gameObject());
        pf::Scene::Current().Destroy(partnerMuzzle->parent()->gameObject());
        Step();
    }
}

TEST_F(BeamTest, TexturesTileWithTheDrawnLengthOneFrameLate) {
    chars::FreeBeam b = Beam(4);
    b.laser->MainTextureLength = 2;
    b.laser->NoiseTextureLength = 0.5f;
    Step();
    // This frame applied what the previous frame knew: nothing yet.
    EXPECT_EQ(b.line->material.GetTextureScale("_MainTex"), pf::Vec2(1, 1));
    EXPECT_EQ(b.line->material.GetTextureScale("_Noise"), pf::Vec2(1, 1));
    Step();
    EXPECT_NEAR(b.line->material.GetTextureScale("_MainTex").x, 8, 1e-3f);
    EXPECT_NEAR(b.line->material.GetTextureScale("_Noise").x, 2, 1e-3f);
    EXPECT_EQ(b.line->material.GetTextureScale("_MainTex").y, 1);
    EXPECT_EQ(b.line->material.GetTextureScale("_Noise").y, 1);

    // The partner steps back to 6: the tiling follows a frame behind.
    partnerMuzzle->parent()->SetPosition({6, 0, 0});
    Step(3);
    EXPECT_NEAR(b.line->material.GetTextureScale("_MainTex").x, 12, 1e-3f);
}

TEST_F(BeamTest, WidthIsSixTenthsWithThePickUpAndThreeTenthsOtherwise) {
    chars::FreeBeam b = Beam();
    const struct {
        bool isStart;
        float width;
    } cases[] = {{true, Laser::kLongBeamWidth}, {false, Laser::kWidth}, {true, Laser::kLongBeamWidth}};
    for (const auto& c : cases) {
        b.line->startWidth = 0.45f;  // not the template's own width
        b.line->endWidth = 0.45f;
        b.laser->SetLaserWidth(c.isStart);
        EXPECT_FLOAT_EQ(b.line->startWidth, c.width);
        EXPECT_FLOAT_EQ(b.line->endWidth, c.width);
    }
}

TEST_F(BeamTest, ASwitchedOffBeamNeitherDrawsNorKillsButKeepsTiling) {
    chars::FreeBeam b = Beam(4);
    Step(2);
    b.ownEffect->Play();
    b.hitFx->Play();
    b.laser->DisableLaser();
    EXPECT_FALSE(b.line->enabled());
    EXPECT_TRUE(b.laser->UpdateSaver);
    EXPECT_FALSE(b.ownEffect->isPlaying());
    EXPECT_FALSE(b.hitFx->isPlaying());

    Enemy& enemy = chars::MakeEnemy({2, 0, 0});
    b.line->material.SetTextureScale("_MainTex", {0, 0});
    Step(5);
    EXPECT_FALSE(enemy.isDeath);
    EXPECT_FALSE(b.line->enabled());
    EXPECT_NEAR(b.line->material.GetTextureScale("_MainTex").x, 4, 1e-3f);

    b.laser->EnableLaser();
    EXPECT_TRUE(b.line->enabled());
    Step();
    EXPECT_TRUE(enemy.isDeath);
}

TEST_F(BeamTest, OutsideALevelOrWithoutAPartnerTheLineIsHidden) {
    chars::FreeBeam b = Beam();
    Enemy& enemy = chars::MakeEnemy({2, 0, 0});
    board.gm->SetIsGameplay(false);
    Step(3);
    EXPECT_FALSE(b.line->enabled());
    EXPECT_FALSE(enemy.isDeath);

    board.gm->SetIsGameplay(true);
    b.laser->partnerMuzzle.Reset();
    b.laser->EnableLaser();
    Step(3);
    EXPECT_FALSE(b.line->enabled());
    EXPECT_FALSE(enemy.isDeath);
}

TEST_F(BeamTest, TheUpdateBringsAHiddenLineBackOnlyOnceInTheBeamsLife) {
    chars::FreeBeam b = Beam(15);
    board.gm->SetIsGameplay(false);
    Step();
    ASSERT_FALSE(b.line->enabled());
    board.gm->SetIsGameplay(true);
    Step();
    EXPECT_TRUE(b.line->enabled());
    EXPECT_TRUE(b.laser->LaserSaver);

    board.gm->SetIsGameplay(false);
    Step();
    board.gm->SetIsGameplay(true);
    Step();
    EXPECT_FALSE(b.line->enabled());
}

TEST_F(BeamTest, KillableLayersAreTheEnemyLayer) {
    chars::FreeBeam b = Beam();
    EXPECT_EQ(b.laser->LayersToKill, 1u << pf::Layers::NameToLayer("Enemy"));
}

}  // namespace

namespace {

// Switched on after its own update has run in a frame (as the steered character does), a beam used to show
// the ends it had when last drawn, often far away, for that frame.
TEST_F(BeamTest, ABeamSwitchedOnJoinsTheMuzzlesAtOnceBeforeItsNextRay) {
    chars::FreeBeam b = Beam();
    Step();
    b.laser->DisableLaser();
    b.line->SetPosition(0, {-7, 1, 3});  // wherever it was last drawn
    b.line->SetPosition(1, {13, 1, 9});
    b.laser->EnableLaser();
    EXPECT_TRUE(b.line->enabled());
    ExpectNear(b.line->GetPosition(0), {0, 1, 0});
    ExpectNear(b.line->GetPosition(1), partnerMuzzle->position());
    // Switching on a beam that is on already leaves this frame's drawing alone.
    b.line->SetPosition(1, {1, 1, 1});
    b.laser->EnableLaser();
    ExpectNear(b.line->GetPosition(1), {1, 1, 1});
}

}  // namespace
