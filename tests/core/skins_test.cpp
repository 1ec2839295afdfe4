/*
 * Puts SkinPreview and LevelController on objects in a real engine scene and checks which of the
 * objects in their lists are active after each call. A shared fixture owns the engine, collects
 * log lines and builds numbered child objects; the derived fixtures attach one component and fill
 * its lists by hand. The preview tests also step the engine, since the spin comes from the frame
 * update and not from a call.
 */
#include "core/skins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/math.h"

namespace {

struct SkinsTest : ::testing::Test {
    // The log keeps a pointer to this fixture's vector, so TearDown must detach it before the
    // vector is destroyed.
    void SetUp() override { pf::Log::SetCapture(&log); }
    void TearDown() override { pf::Log::SetCapture(nullptr); }

    // Numbering starts at 0, so ("Boy", 3) makes Boy0, Boy1 and Boy2, and the list position equals
    // the number in the name.
    std::vector<pf::Ref<pf::GameObject>> Objects(const std::string& prefix, int count,
                                                 pf::Transform& parent) {
        std::vector<pf::Ref<pf::GameObject>> out;
        for (int i = 0; i < count; ++i)
            out.push_back(&engine.scene.CreateObject(prefix + std::to_string(i), &parent));
        return out;
    }
    // Dereferences each entry, so the list must not hold empty refs.
    static std::vector<bool> Active(const std::vector<pf::Ref<pf::GameObject>>& list) {
        std::vector<bool> out;
        for (const auto& o : list) out.push_back(o->activeSelf());
        return out;
    }
    bool Logged(const std::string& part) const {
        for (const auto& l : log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    pf::Engine engine;
    std::vector<std::string> log;
};

// --- SkinPreview
// ---------------------------------------------------------------------------------------------

struct PreviewTest : SkinsTest {
    // The override replaces the base SetUp, which therefore has to be called by hand or nothing
    // would be captured for Logged().
    void SetUp() override {
        SkinsTest::SetUp();
        pf::GameObject& go = engine.scene.CreateObject("Preview");
        preview = &go.AddComponent<SkinPreview>();
        preview->boySkinObj = Objects("Boy", 3, go.transform());
        preview->girlSkinObj = Objects("Girl", 3, go.transform());
        preview->weaponSkinObj = Objects("Weapon", 3, go.transform());
    }
    // Which models are visible, in the order boy 0-2, girl 0-2, weapon 0-2.
    std::vector<bool> Shown() const {
        // The lists are joined end to end, three entries each: girl 1 lands at 3 + 1 = 4 and
        // weapon 2 at 6 + 2 = 8.
        std::vector<bool> all = Active(preview->boySkinObj);
        for (bool b : Active(preview->girlSkinObj)) all.push_back(b);
        for (bool b : Active(preview->weaponSkinObj)) all.push_back(b);
        return all;
    }
    SkinPreview* preview = nullptr;
};

TEST_F(PreviewTest, EachSetterLeavesExactlyItsOneModelVisible) {
    // Which setter, as a kind: a table of member-function pointers trips GCC 12's sanitizer build.
    enum Kind { Boy, Girl, Weapon };
    struct Case {
        Kind kind;
        int index;
        size_t shown;  // position in Shown()
    };
    // Neighbouring rows differ in kind, so a setter that cleared only its own list would fail: boy
    // 2 would still show at the second row.
    const Case cases[] = {
        {Boy, 2, 2}, {Weapon, 0, 6}, {Girl, 1, 4}, {Boy, 0, 0}, {Weapon, 2, 8},
    };
    // Run in sequence: each setter must also hide what the one before showed.
    for (const Case& c : cases) {
        if (c.kind == Boy) preview->SetBoySkin(c.index);
        if (c.kind == Girl) preview->SetGirlSkin(c.index);
        if (c.kind == Weapon) preview->SetWeaponSkin(c.index);
        std::vector<bool> expected(9, false);
        expected[c.shown] = true;
        EXPECT_EQ(Shown(), expected) << "shown position " << c.shown;
    }
}

TEST_F(PreviewTest, DisableAllHidesEveryModel) {
    preview->SetGirlSkin(2);
    preview->DisableAll();
    EXPECT_EQ(Shown(), std::vector<bool>(9, false));
}

TEST_F(PreviewTest, AnIndexBeyondTheListHidesAllAndLogsTheField) {
    // Shows a model first, so that the hiding by the bad index can be seen. Index 3 is the first
    // one past a list of three.
    preview->SetBoySkin(1);
    preview->SetWeaponSkin(3);
    EXPECT_EQ(Shown(), std::vector<bool>(9, false));
    EXPECT_TRUE(Logged("SkinPreview.weaponSkinObj")) << "the log names the list to fix";
    preview->SetGirlSkin(-1);
    EXPECT_EQ(Shown(), std::vector<bool>(9, false));
}

TEST_F(PreviewTest, AnUprightPreviewSpinsAboutItsVerticalAxisAtFiftyDegreesPerGameSecond) {
    pf::Transform& t = preview->transform();
    // Sixty steps of 1/60 s at half speed give 0.5 s of game time, and 0.5 * 50 = 25 degrees.
    engine.clock.timeScale = 0.5f;
    for (int i = 0; i < 60; ++i) engine.Step(1.f / 60);  // half a second of game time
    const pf::Vec3 e = t.eulerAngles();
    EXPECT_NEAR(e.y, 25.f, 0.05f);
    EXPECT_NEAR(glm::length(t.up() - pf::kUp), 0.f, 1e-4f) << "no tilt from spinning";
}

TEST_F(PreviewTest, ATiltedPreviewTurnsAboutTheLocalAxesOfItsWorldUp) {
    // Per frame the preview turns by Euler angles up * dt * 50 in its own axes: check one frame exactly.
    pf::Transform& t = preview->transform();
    t.SetEulerAngles({30, 0, 0});
    // Rotation and up vector are taken before the step, because the expected turn is built from
    // the pose at the start of the frame.
    const pf::Quat before = t.rotation();
    const pf::Vec3 up = t.up();
    engine.Step(0.1f);
    // The factor is 0.1 s times the speed, spread over the components of up. Multiplying on the
    // right applies the turn in the object's own axes.
    const pf::Quat expected = before * pf::QuatFromEuler(up * (0.1f * SkinPreview::ROTATION_SPEED));
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::abs(glm::dot(t.rotation(), expected)), 1.f, 1e-5f);
}

// --- LevelController
// -----------------------------------------------------------------------------------------

struct StageTest : SkinsTest {
    void SetUp() override {
        SkinsTest::SetUp();
        pf::GameObject& go = engine.scene.CreateObject("Stage_1");
        stage = &go.AddComponent<LevelController>();
        stage->stageEnv = Objects("Stage", 5, go.transform());
    }
    LevelController* stage = nullptr;
};

TEST_F(StageTest, ANewControllerHoldsFiveEmptyEntries) {
    // Built directly, because the fixture's own controller already had its list replaced in SetUp.
    LevelController fresh;
    EXPECT_EQ(fresh.stageEnv.size(), 5u);
    for (const auto& e : fresh.stageEnv) EXPECT_FALSE(e);
}

TEST_F(StageTest, CallStageLeavesOnlyThatStageObjectActive) {
    // The numbers jump both up and down, so hiding only lower or only higher entries would not
    // pass.
    for (int num : {3, 0, 4, 1}) {
        stage->CallStage(num);
        std::vector<bool> expected(5, false);
        expected[size_t(num)] = true;
        EXPECT_EQ(Active(stage->stageEnv), expected) << "CallStage(" << num << ")";
    }
}

TEST_F(StageTest, AStageNumberWithoutAnObjectHidesAllAndLogsTheField) {
    // Stage 2 is switched on first so that 5, one past the last index, has something to hide.
    stage->CallStage(2);
    stage->CallStage(5);
    EXPECT_EQ(Active(stage->stageEnv), std::vector<bool>(5, false));
    EXPECT_TRUE(Logged("LevelController.stageEnv"));
}

}  // namespace
