// The two authored stage environments, "Prefabs/Stage_1" and "Prefabs/Stage_2", as the game loads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/skins.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/layers.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "registry/game_types.h"

namespace {

// The parameter is the resource path of one environment, so each test below runs once per
// environment, with an engine and a log of its own.
struct StageContentTest : ::testing::TestWithParam<const char*> {
    void SetUp() override {
        RegisterGameTypes();
        pf::Log::SetCapture(&log);
    }
    // The log vector is destroyed before the engine, so the capture must not outlast the test.
    void TearDown() override { pf::Log::SetCapture(nullptr); }

    // Answers null when the template cannot be loaded, so callers check the result before using
    // it. The quaternion is the identity, with w written first.
    LevelController* Load(const pf::Vec3& at) {
        auto tpl = pf::Resources::Current().Load<pf::Template>(GetParam());
        if (!tpl) return nullptr;
        pf::GameObject& go = pf::Instantiate(*tpl, at, pf::Quat(1, 0, 0, 0));
        return go.GetComponent<LevelController>();
    }

    pf::Engine engine;
    std::vector<std::string> log;
};

TEST_P(StageContentTest, LoadsWithoutComplaintsAndHoldsFiveStageObjects) {
    LevelController* stage = Load({0, 0, 0});
    ASSERT_NE(stage, nullptr) << GetParam();
    // The message is built only when the check fails, and then the log has an entry, so front() is
    // never called on an empty vector.
    EXPECT_TRUE(log.empty()) << log.front();
    ASSERT_EQ(stage->stageEnv.size(), 5u);
    for (const auto& e : stage->stageEnv) ASSERT_TRUE(e);
    for (int num = 0; num < 5; ++num) {
        // The stage objects are called one after another on the same environment, so each call
        // must also switch off the one before.
        stage->CallStage(num);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(stage->stageEnv[size_t(k)]->activeSelf(), k == num);
    }
}

// A band of levels plays one look of at least three: the ground, the walls and the blocks take its colours,
// and every block of every stage object shows that look's dressing and no other.
TEST_P(StageContentTest, EachBandOfLevelsDressesTheBoardInItsOwnLook) {
    LevelController* stage = Load({0, 0, 0});
    ASSERT_NE(stage, nullptr) << GetParam();
    const int looks = int(stage->groundColors.size());
    ASSERT_GE(looks, 3);
    ASSERT_TRUE(stage->ground);
    ASSERT_FALSE(stage->walls.empty());
    std::vector<pf::Color> grounds;
    // The first level of each of the first three bands, which gives looks 0, 1 and 2. This is why
    // at least three looks are required above.
    for (int level : {0, LevelController::kLevelsPerLook, 2 * LevelController::kLevelsPerLook}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const int look = LevelController::LookFor(level, looks);
        stage->ShowLook(look);
        EXPECT_EQ(stage->look(), look);
        const pf::Color g = stage->ground->material.color;
        // Compares with every earlier band and not just the last one, so looks 0 and 2 may not
        // share a ground colour either.
        for (const pf::Color& seen : grounds) EXPECT_NE(g, seen) << "a band looks like an earlier one";
        grounds.push_back(g);
        for (const auto& w : stage->walls) EXPECT_EQ(w->material.color, stage->wallColors[size_t(look)]);
        for (const auto& env : stage->stageEnv)
            for (pf::Transform* block : env->transform().children()) {
                int shown = 0;
                for (int k = 0; k < looks; ++k) {
                    pf::Transform* dressing = block->Find("Look" + std::to_string(k));
                    ASSERT_NE(dressing, nullptr) << block->gameObject().name() << " has no look " << k;
                    // Adds 1 for an active dressing and 0 for a hidden one. The sum must be 1 for
                    // each block.
                    shown += dressing->gameObject().activeSelf();
                    EXPECT_EQ(dressing->gameObject().activeSelf(), k == look) << block->gameObject().name();
                    EXPECT_EQ(dressing->gameObject().GetComponentInChildren<pf::Collider>(true), nullptr)
                        << "a dressing changes nothing of play";
                }
                EXPECT_EQ(shown, 1);
            }
    }
    EXPECT_EQ(LevelController::LookFor(looks * LevelController::kLevelsPerLook, looks), 0)
        << "the looks come round";
    EXPECT_EQ(LevelController::LookFor(-5, looks), 0) << "a stored level below zero plays the first";
    // The valid looks end at looks - 1, so this index is the first one past the end. The look from
    // the last turn of the loop has to remain.
    stage->ShowLook(looks);  // no such look: said, and the board left as it was
    EXPECT_EQ(stage->look(), LevelController::LookFor(2 * LevelController::kLevelsPerLook, looks));
    EXPECT_FALSE(log.empty());
}

TEST_P(StageContentTest, EveryStageObjectLeavesTheMiddleOfTheBoardWalkable) {
    LevelController* stage = Load({0, 0, 0});
    ASSERT_NE(stage, nullptr);
    for (int num = 0; num < 5; ++num) {
        stage->CallStage(num);
        engine.Step();  // the mesh is rebuilt at the start of the frame after a switch
        // The search radius is only 0.3, so ground further away does not count and the mesh has to
        // reach close to each of the three points.
        for (const pf::Vec3 p : {pf::Vec3(-2, 0, 0), pf::Vec3(2, 0, 0), pf::Vec3(0, 0, 1)}) {
            pf::NavMeshHit hit;
            ASSERT_TRUE(pf::NavMesh::SamplePosition(p, hit, 0.3f, pf::NavMesh::AllAreas))
                << GetParam() << " stage object " << num << " at " << p.x << ", " << p.z;
        }
    }
}

TEST_P(StageContentTest, StageObjectsCarveTheMeshAndStopRays) {
    LevelController* stage = Load({0, 0, 0});
    ASSERT_NE(stage, nullptr);
    stage->CallStage(0);
    engine.Step();
    // Stage object 0 has a block at (-3.5, 4.5): no ground under it, and a ray across it is stopped there.
    pf::NavMeshHit hit;
    // The wider radius of 2 lets the search find ground beside the block, since none is expected
    // at the point itself.
    ASSERT_TRUE(pf::NavMesh::SamplePosition({-3.5f, 0, 4.5f}, hit, 2.f, pf::NavMesh::AllAreas));
    // The hit's own height is used for the block's position, so only the horizontal distance
    // counts. More than 0.5 means that the block has cut a hole in the mesh.
    EXPECT_GT(glm::distance(hit.position, pf::Vec3(-3.5f, hit.position.y, 4.5f)), 0.5f);
    engine.Step();
    pf::RaycastHit ray;
    // Runs from z = 0 towards the block at a height of 0.6. The block's centre is 4.5 away and its
    // near face comes earlier, so the distance must be below 4.5.
    ASSERT_TRUE(pf::Physics::Raycast({-3.5f, 0.6f, 0}, {0, 0, 1}, ray, 20.f));
    EXPECT_EQ(ray.transform->gameObject().layer(), pf::Layers::NameToLayer("Obstacle"));
    EXPECT_LT(ray.distance, 4.5f);
}

// Test names may not contain a slash, so the suffix drops the 8 characters of "Prefabs/" and
// leaves "Stage_1" or "Stage_2". A path in another folder would need a different cut.
INSTANTIATE_TEST_SUITE_P(Environments, StageContentTest,
                         ::testing::Values("Prefabs/Stage_1", "Prefabs/Stage_2"),
                         [](const auto& p) { return std::string(p.param).substr(8); });

}  // namespace
