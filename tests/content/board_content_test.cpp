// The authored board: each stage object of the two environments must leave the board in one walkable
// piece, keep the start places free and differ from its siblings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/skins.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/nav_world.h"
#include "platform/navigation.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "registry/game_types.h"

namespace {

// Where the scene places the boy and the girl.
const pf::Vec3 kPlacements[] = {{-3, 0, -1}, {3, 0, -1}};
// Near the four corners of the ground (x -6..6, z -6..8) and its middle.
const pf::Vec3 kProbes[] = {{-5, 0, -5}, {5, 0, -5}, {-5, 0, 7}, {5, 0, 7}, {0, 0, 1}};

struct BoardContentTest : ::testing::TestWithParam<const char*> {
    void SetUp() override {
        RegisterGameTypes();
        pf::RegisterComponent<LevelController>("LevelController");
    }

    LevelController* Load() {
        auto tpl = pf::Resources::Current().Load<pf::Template>(GetParam());
        if (!tpl) return nullptr;
        return pf::Instantiate(*tpl, pf::Vec3(0), pf::Quat(1, 0, 0, 0)).GetComponent<LevelController>();
    }

    // Shows stage object `num` and builds its mesh.
    pf::NavWorld& Show(LevelController& stage, int num) {
        stage.CallStage(num);
        pf::NavMesh::RebuildIfDirty();
        return pf::NavigationSystem::Find()->world();
    }

    pf::Engine engine;
};

TEST_P(BoardContentTest, EveryStageObjectLeavesOneWalkablePiece) {
    LevelController* stage = Load();
    ASSERT_NE(stage, nullptr) << GetParam();
    ASSERT_EQ(stage->stageEnv.size(), 5u);
    for (int num = 0; num < 5; ++num) {
        SCOPED_TRACE(std::string(GetParam()) + " stage object " + std::to_string(num));
        pf::NavWorld& world = Show(*stage, num);
        ASSERT_TRUE(world.IsBuilt());
        const pf::Vec3 centre = kProbes[4];
        // A block may stand on a probe (stage object 3 fills the south corners), so each probe asks for
        // walkable ground within two metres and that this ground reaches the centre.
        for (const pf::Vec3& p : kProbes) {
            pf::Vec3 hit;
            EXPECT_TRUE(world.SamplePosition(p, 2.f, pf::kAllNavAreas, hit)) << p.x << ", " << p.z;
            EXPECT_TRUE(world.IsConnected(hit, centre)) << p.x << ", " << p.z;
        }
        // No island anywhere: every triangle of the mesh reaches the centre.
        std::vector<pf::Vec3> vertices;
        std::vector<int> indices;
        world.Triangulation(vertices, indices);
        ASSERT_GE(indices.size(), 3u);
        int islands = 0;
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            const pf::Vec3 mid = (vertices[size_t(indices[t])] + vertices[size_t(indices[t + 1])] +
                                  vertices[size_t(indices[t + 2])]) /
                                 3.f;
            if (!world.IsConnected(mid, centre)) ++islands;
        }
        EXPECT_EQ(islands, 0);
    }
}

TEST_P(BoardContentTest, StartPlacesStayWalkableAndInBeamReach) {
    LevelController* stage = Load();
    ASSERT_NE(stage, nullptr) << GetParam();
    EXPECT_LE(glm::distance(kPlacements[0], kPlacements[1]), 10.f);  // MAX_LENGTH without a pick-up
    for (int num = 0; num < 5; ++num) {
        pf::NavWorld& world = Show(*stage, num);
        for (const pf::Vec3& p : kPlacements) {
            pf::Vec3 hit;
            ASSERT_TRUE(world.SamplePosition(p, 0.3f, pf::kAllNavAreas, hit))
                << GetParam() << " stage object " << num << " covers the start at " << p.x << ", " << p.z;
        }
        EXPECT_TRUE(world.IsConnected(kPlacements[0], kPlacements[1])) << GetParam() << " " << num;
    }
}

TEST_P(BoardContentTest, StageObjectsAreDistinctLayouts) {
    LevelController* stage = Load();
    ASSERT_NE(stage, nullptr) << GetParam();
    // A layout is the sorted list of its obstacles' places and sizes.
    std::vector<std::vector<std::array<float, 6>>> layouts;
    for (const auto& env : stage->stageEnv) {
        ASSERT_TRUE(env);
        std::vector<std::array<float, 6>> layout;
        for (pf::Transform* child : env->transform().children()) {
            const pf::Vec3 p = child->position(), s = child->lossyScale();
            layout.push_back({p.x, p.y, p.z, s.x, s.y, s.z});
        }
        EXPECT_FALSE(layout.empty()) << env->name();
        std::sort(layout.begin(), layout.end());
        layouts.push_back(layout);
    }
    for (size_t a = 0; a < layouts.size(); ++a)
        for (size_t b = a + 1; b < layouts.size(); ++b)
            EXPECT_NE(layouts[a], layouts[b]) << GetParam() << ": stage objects " << a << " and " << b;
}

INSTANTIATE_TEST_SUITE_P(Environments, BoardContentTest,
                         ::testing::Values("Prefabs/Stage_1", "Prefabs/Stage_2"),
                         [](const auto& p) { return std::string(p.param).substr(8); });

}  // namespace
