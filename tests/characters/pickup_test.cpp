// Pick-ups as the characters collect them: invulnerability for both, the longer and wider beam, the freeze,
// and what a freeze or an unknown tag leaves alone.
#include <gtest/gtest.h>

#include "characters/laser.h"
#include "characters/player_control.h"
#include "common/board_fixture.h"
#include "helpers.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "registry/game_types.h"

namespace {

// Puts pick-ups where the characters stand and checks what each tag does to invulnerability, beam
// length and width, and the freeze. Touch is the common step: it creates a trigger at a
// character's position, runs a few frames so the contact is reported, and returns the object so a
// test can see whether it was switched off. Effects are read partly from each character and partly
// from the game manager, whose MAX_LENGTH and freeze flag serve both. The last part repeats the
// check with the authored templates, which are placed aside first and then moved onto the girl.
class PickUpTest : public board::BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        PlayWithTheGirlHeld();
        chars::StageState(5, 5);
    }
    // A pick-up put where the character stands, and the frames for the physics to report the touch.
    pf::GameObject& Touch(PlayerControl& pc, const std::string& tag) {
        pf::GameObject& p = chars::MakePickUp(pc.transform().position(), tag);
        Step(3);
        // A collected pick-up is switched off, not destroyed, so the reference can still be asked
        // for activeSelf.
        return p;
    }
    // Samples the first piece of the skin, so bodySkinInvul must not be empty.
    static pf::Color Tint(PlayerControl& pc) { return pc.playerSkin->bodySkinInvul[0]->material.color; }
    static float Width(PlayerControl& pc) { return pc.laserScript->lineLaser->startWidth; }
};

TEST_F(PickUpTest, InvulnerabilityProtectsBothCharactersAndTintsThemForItsTwoSeconds) {
    pf::GameObject& p = Touch(board.girl(), "Invul");
    EXPECT_FALSE(p.activeSelf());
    EXPECT_TRUE(board.boy().isInvul);
    EXPECT_TRUE(board.girl().isInvul);
    // After 0.6 s the tint has settled. Another 1.5 s makes 2.1 s, just past the two seconds, and
    // the last 0.6 s lets the base colour return.
    StepSeconds(0.6f);
    EXPECT_EQ(Tint(board.boy()), board::kInvulColor);
    EXPECT_EQ(Tint(board.girl()), board::kInvulColor);
    StepSeconds(1.5f);
    EXPECT_FALSE(board.boy().isInvul);
    EXPECT_FALSE(board.girl().isInvul);
    StepSeconds(0.6f);
    EXPECT_EQ(Tint(board.boy()), board::kBaseColor);
}

TEST_F(PickUpTest, TheBeamPickUpWidensTheBeamOfTheCharacterThatTouchedIt) {
    for (int who = 0; who < 2; ++who) {
        SCOPED_TRACE(who == 0 ? "boy" : "girl");
        PlayerControl& toucher = *board.characters[size_t(who)];
        // Index 0 is the boy and 1 the girl, so 1 - who is the one who did not touch it.
        PlayerControl& other = *board.characters[size_t(1 - who)];
        pf::GameObject& p = Touch(toucher, "LaserBeam");
        EXPECT_FALSE(p.activeSelf());
        // The length is shared by both characters, while the extra width belongs to the toucher
        // alone.
        EXPECT_EQ(board.gm->MAX_LENGTH, 20);
        EXPECT_FLOAT_EQ(Width(toucher), Laser::kLongBeamWidth);
        EXPECT_FLOAT_EQ(Width(other), Laser::kWidth);
        // Over: both back to normal.
        StepSeconds(5.2f);
        // The girl's pass needs this reset as well, or her pick-up would start from a length of
        // 20.
        EXPECT_EQ(board.gm->MAX_LENGTH, 10);
        EXPECT_FLOAT_EQ(Width(toucher), Laser::kWidth);
    }
}

TEST_F(PickUpTest, ASecondBeamPickUpRestartsTheFiveSeconds) {
    Touch(board.boy(), "LaserBeam");
    StepSeconds(3);
    Touch(board.boy(), "LaserBeam");
    // Now 7 s after the first pick-up but only 4 s after the second, so a timer still counting
    // from the first would have ended the effect. A further 1.3 s passes the second one's five.
    StepSeconds(4);
    EXPECT_EQ(board.gm->MAX_LENGTH, 20);
    StepSeconds(1.3f);
    EXPECT_EQ(board.gm->MAX_LENGTH, 10);
}

TEST_F(PickUpTest, DuringAFreezePickUpsStayOnTheBoardUntilTouchedAgainAfterIt) {
    Touch(board.boy(), "Freeze");
    EXPECT_TRUE(board.gm->timerStartFreeze);
    pf::GameObject& p = Touch(board.boy(), "Invul");
    EXPECT_TRUE(p.activeSelf());
    EXPECT_FALSE(board.boy().isInvul);

    // Stepping away and back after the freeze collects it.
    p.transform().SetPosition({8, 0, 8});
    StepSeconds(3.2f);
    // If the freeze were still on, the second touch would prove nothing, so the test stops here.
    ASSERT_FALSE(board.gm->timerStartFreeze);
    p.transform().SetPosition(board.boy().transform().position());
    Step(3);
    EXPECT_FALSE(p.activeSelf());
    EXPECT_TRUE(board.boy().isInvul);
}

TEST_F(PickUpTest, OtherTagsAreIgnored) {
    // All of these sit on the "PickUp" layer as triggers, so the tag is the one thing that differs
    // from a real pick-up.
    for (const char* tag : {"Untagged", "Coin", "Enemy"}) {
        SCOPED_TRACE(tag);
        pf::GameObject& p = Touch(board.boy(), tag);
        EXPECT_TRUE(p.activeSelf());
        EXPECT_FALSE(board.boy().isInvul);
        EXPECT_EQ(board.gm->MAX_LENGTH, 10);
        EXPECT_FALSE(board.gm->timerStartFreeze);
        // Removed so the next tag is not tested with this object still underfoot.
        pf::Scene::Current().Destroy(p);
    }
}

// The authored pick-ups, as the spawner places them: each kind's effect, and no other kind's.
struct Effect {
    bool invul, longBeam, freeze;
};
Effect EffectOf(Enums::POWERUPTYPE type) {
    switch (type) {
        case Enums::POWERUPTYPE::INVUL:
            return {true, false, false};
        case Enums::POWERUPTYPE::LASERBEAM:
            return {false, true, false};
        case Enums::POWERUPTYPE::FREEZE:
            return {false, false, true};
    }
    // A type without a case above lands here. The failure is recorded without stopping the test,
    // which goes on expecting no effect.
    ADD_FAILURE() << "no effect expected for " << ToString(type);
    return {};
}

class AuthoredPickUpTest : public PickUpTest, public ::testing::WithParamInterface<PickUpKind> {
protected:
    board::Options BoardOptions() const override {
        // The options stay at their defaults; the override is used to register the game types
        // before a template is loaded.
        RegisterGameTypes();
        return {};
    }
};

TEST_P(AuthoredPickUpTest, TakesEffectWhenACharacterWalksIntoIt) {
    const PickUpKind& kind = GetParam();
    const Effect c = EffectOf(kind.type);
    std::vector<pf::ContentError> errors;
    auto tpl = pf::Resources::Current()
                   .LoadChecked(kind.prefab, pf::AssetKind::Template, errors, nullptr)
                   .As<pf::Template>();
    // Gathered first, so a template that fails to load reports its errors in the assertion
    // message.
    std::string why;
    for (const auto& e : errors) why += e.ToString() + "\n";
    ASSERT_TRUE(tpl) << kind.prefab << " does not load:\n" << why;
    // Placed away from both characters and checked to be still active there, so its later
    // switch-off must come from the touch.
    pf::GameObject& p = pf::Instantiate(*tpl, {6, 0, 6}, pf::Quat(1, 0, 0, 0));
    Step(3);
    ASSERT_TRUE(p.activeSelf());
    p.transform().SetPosition(board.girl().transform().position());
    Step(3);
    EXPECT_FALSE(p.activeSelf());
    // Each kind is compared against all the effects, so one that also triggers another kind's
    // effect fails.
    EXPECT_EQ(board.boy().isInvul, c.invul);
    EXPECT_EQ(board.girl().isInvul, c.invul);
    EXPECT_EQ(board.gm->MAX_LENGTH, c.longBeam ? 20 : 10);
    EXPECT_FLOAT_EQ(Width(board.girl()), c.longBeam ? Laser::kLongBeamWidth : Laser::kWidth);
    EXPECT_EQ(board.gm->timerStartFreeze, c.freeze);
}

// The tag becomes the test name, so tags must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Content, AuthoredPickUpTest, ::testing::ValuesIn(kPickUpKinds),
                         [](const auto& p) { return std::string(p.param.tag); });

}  // namespace
