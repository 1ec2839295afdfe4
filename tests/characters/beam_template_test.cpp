// The authored beam: the template the characters build their beams from, pairing, the kill effect, and
// layer masks authored by name.
#include <gtest/gtest.h>

#include "characters/laser.h"
#include "characters/player_control.h"
#include "common/board_fixture.h"
#include "common/field_text.h"
#include "helpers.h"
#include "platform/fields.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "registry/game_types.h"

namespace {

// Puts each error on its own line, so a failed assertion can show why the content did not load.
std::string Errors(const std::vector<pf::ContentError>& errors) {
    std::string out;
    for (const auto& e : errors) out += e.ToString() + "\n";
    return out;
}

// A board whose boy and girl carry the authored beam template and are already paired when a test
// body starts.
class BeamTemplateTest : public board::BoardTest {
protected:
    board::Options BoardOptions() const override {
        // The game's types have to be registered before SetUp loads the template.
        RegisterGameTypes();
        board::Options o;
        // The board's own beams stay off, as SetUp hands out the authored template instead.
        o.beams = false;
        return o;
    }
    void SetUp() override {
        BoardTest::SetUp();
        std::vector<pf::ContentError> errors;
        beam = pf::Resources::Current()
                   .LoadChecked("Prefabs/Characters/Laser", pf::AssetKind::Template, errors, nullptr)
                   .As<pf::Template>();
        // Without the template no test here means anything, so a failed load stops the test and
        // prints the content errors.
        ASSERT_TRUE(beam) << Errors(errors);
        board.boy().Prefabs = {beam};
        board.girl().Prefabs = {beam};
        // Comes after both Prefabs are set, since pairing builds the beams from them. This one
        // call on the boy pairs the girl too.
        board.boy().SeeEachOther(board.girl());
    }
    std::shared_ptr<const pf::Template> beam;
};

TEST_F(BeamTemplateTest, PairingBuildsBothBeamsSwitchedOffUnderTheMuzzles) {
    PlayerControl* pair[2] = {&board.boy(), &board.girl()};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "boy" : "girl");
        PlayerControl& self = *pair[i];
        // With two entries, 1 - i is the other one, so each link is checked in both directions.
        PlayerControl& other = *pair[1 - i];
        ASSERT_TRUE(self.laserGO);
        ASSERT_TRUE(self.laserScript);
        EXPECT_EQ(self.laserGO->transform().parent(), self.muzzle.Get());
        EXPECT_LT(glm::distance(self.laserGO->transform().position(), self.muzzle->position()), 1e-4f);
        // A dot product of unit vectors above 0.9999 allows the beam to be off the muzzle's
        // direction by less than one degree.
        EXPECT_GT(glm::dot(self.laserGO->transform().forward(), self.muzzle->forward()), 0.9999f);
        EXPECT_EQ(self.laserScript->partnerMuzzle, other.muzzle);
        EXPECT_EQ(self.partnerMuzzle, other.muzzle);
        EXPECT_EQ(self.lookPartner, pf::Ref<pf::Transform>(&other.transform()));
        EXPECT_EQ(self.otherDummy, other.dummy);

        const Laser& l = *self.laserScript;
        EXPECT_TRUE(l.UpdateSaver);
        ASSERT_TRUE(l.lineLaser);
        // The line exists but is off: pairing alone must not light the beam.
        EXPECT_FALSE(l.lineLaser->enabled());
        EXPECT_FLOAT_EQ(l.lineLaser->startWidth, Laser::kWidth);
        EXPECT_NE(l.lineLaser->material.FindTexture("_MainTex"), nullptr);
        EXPECT_NE(l.lineLaser->material.FindTexture("_Noise"), nullptr);
        ASSERT_TRUE(l.HitEffect);
        EXPECT_FALSE(l.Hit.empty());
        EXPECT_GT(l.Effects.size(), l.Hit.size());
        // The kill mask has to be exactly Enemy, while the mask below only has to contain
        // Character and Enemy and may hold more.
        EXPECT_EQ(l.LayersToKill, pf::Layers::GetMask("Enemy"));
        EXPECT_TRUE(l.layers & pf::Layers::GetMask("Character"));
        EXPECT_TRUE(l.layers & pf::Layers::GetMask("Enemy"));
    }
}

TEST_F(BeamTemplateTest, InitLaserReplacesTheBeamInstance) {
    pf::Ref<pf::GameObject> old = board.boy().laserGO;
    board.boy().InitLaser();
    EXPECT_NE(board.boy().laserGO, old);
    // The old beam goes only when the step carries out its queued destroy. The Ref then reads
    // empty by itself, which the next line relies on.
    Step();
    EXPECT_FALSE(old);
    EXPECT_TRUE(board.boy().laserGO);
}

TEST_F(BeamTemplateTest, AKillShowsTheHitEffectAtTheEnemysFeetForHalfASecond) {
    board.gm->SetIsGameplay(true);
    board.gm->SetupPlayer();
    board.girl().agent->SetEnabled(false);
    chars::StageState(5, 5);
    // An enemy on the sight line counts as seen, so the beam stays on while it stands there.
    board.boy().layers = pf::Layers::GetMask("Character", "Enemy");
    Step(3);
    // Makes sure the beam is lit before the enemy arrives, so a missing kill cannot be blamed on a
    // dark beam.
    ASSERT_TRUE(board.boy().laserScript->lineLaser->enabled());
    // Between the two on the beam's path.
    Enemy& e = chars::MakeEnemy({0.3f, 0, 0.2f});
    ASSERT_TRUE(engine.StepUntil([&] { return e.isDeath; }, 10));
    pf::GameObject* hit = nullptr;
    // The lambda stores what it finds in hit, so once the wait succeeds the pointer is set for the
    // position reads below.
    ASSERT_TRUE(engine.StepUntil([&] { return (hit = pf::Scene::Current().Find("Hit")) != nullptr; }, 30));
    const pf::Vec3 at = hit->transform().position();
    EXPECT_NEAR(at.x, 0.3f, 1e-3f);
    // The enemy was placed at height 0 and the effect stands 0.35 above that, while x and z are
    // the enemy's own.
    EXPECT_NEAR(at.y, 0.35f, 1e-3f);
    EXPECT_NEAR(at.z, 0.2f, 1e-3f);
    // The effect lasts half a second, so 0.6 leaves a tenth of a second to spare.
    StepSeconds(0.6f);
    EXPECT_EQ(pf::Scene::Current().Find("Hit"), nullptr);
}

TEST_F(BeamTemplateTest, EveryAuthoredEnemyDiesOnTheBeam) {
    board.gm->SetIsGameplay(true);
    board.gm->SetupPlayer();
    board.girl().agent->SetEnabled(false);
    board.boy().layers = pf::Layers::GetMask("Character", "Enemy");
    Step(3);
    for (const char* path :
         {"Prefabs/Enemies/Enemy_Normal", "Prefabs/Enemies/Enemy_Chase", "Prefabs/Enemies/Enemy_Random"}) {
        SCOPED_TRACE(path);
        std::vector<pf::ContentError> errors;
        auto tpl = pf::Resources::Current()
                       .LoadChecked(path, pf::AssetKind::Template, errors, nullptr)
                       .As<pf::Template>();
        ASSERT_TRUE(tpl) << path << " does not load:\n" << Errors(errors);
        chars::StageState(5, 5);
        pf::GameObject& go = pf::Instantiate(*tpl, {0.3f, 0, 0}, pf::Quat(1, 0, 0, 0));
        Enemy* e = go.GetComponent<Enemy>();
        ASSERT_NE(e, nullptr);
        // An EXPECT, so an enemy that survives is reported under its path and the remaining ones
        // are still tried.
        EXPECT_TRUE(engine.StepUntil([&] { return e->isDeath; }, 10));
        // Cleared off the beam before the next enemy is placed, and the steps after it carry out
        // the queued destroy. Neither go nor e may be used after that.
        pf::Scene::Current().Destroy(go);
        Step(2);
    }
}

class LayerNames : public ::testing::Test {
protected:
    void SetUp() override { RegisterGameTypes(); }
    // Reads the JSON into the beam through its registered fields and answers whether that worked.
    // The text is treated as a file called beam.json, the name its errors then carry.
    bool Read(Laser& l, const char* json, std::vector<pf::ContentError>& errors) {
        return pf::testing::ReadFieldsText(pf::TypeInfoOf<Laser>(), &l, json, "beam.json", errors);
    }
    pf::Engine engine;
};

TEST_F(LayerNames, LayerMasksAreAuthoredAsNamesAndWrittenBack) {
    Laser& l = engine.scene.CreateObject("Beam").AddComponent<Laser>();
    std::vector<pf::ContentError> errors;
    ASSERT_TRUE(Read(l, R"({"layers": ["Character", "Enemy"]})", errors)) << Errors(errors);
    EXPECT_EQ(l.layers, pf::Layers::GetMask("Character", "Enemy"));
    // A mask remembers no order, so the names come back in the writer's order: Character, Enemy
    // goes in and Enemy, Character comes out.
    EXPECT_EQ(pf::testing::WriteFieldText(pf::TypeInfoOf<Laser>(), &l, "layers"),
              pf::testing::CompactJson(R"(["Enemy", "Character"])"));
}

TEST_F(LayerNames, AnUnknownLayerOrANumberIsAnErrorNamingTheEntry) {
    // Three ways to be wrong: an unknown name beside a good one, a number in place of a name, and
    // a bare string where a list is expected.
    const char* bad[] = {R"({"layers": ["Character", "Nope"]})", R"({"layers": [9]})",
                         R"({"layers": "Enemy"})"};
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        Laser& l = engine.scene.CreateObject("Beam").AddComponent<Laser>();
        // Kept to show that a failed read changes nothing. In the first case Character is a valid
        // name, yet it must not reach the mask.
        const uint32_t before = l.layers;
        std::vector<pf::ContentError> errors;
        EXPECT_FALSE(Read(l, json, errors));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].file, "beam.json");
        // rfind with position 0 tests for a prefix, so an error that points at the field itself
        // passes as well as one that points at an entry inside it.
        EXPECT_EQ(errors[0].pointer.rfind("/layers", 0), 0u) << errors[0].pointer;
        EXPECT_EQ(l.layers, before);
    }
}

}  // namespace
