// The real game boot: the scene file "Scenes/Main" from assets/, run headless through the start-up
// sequence until the menu is up, then the board as a new player finds it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/laser.h"
#include "characters/player_control.h"
#include "content/resource_manager.h"
#include "core/game_manager.h"
#include "core/skins.h"
#include "enemies/enemy_spawner.h"
#include "enemies/stage_config.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "registry/game_types.h"
#include "screens/main_menu.h"
#include "screens/ui_manager.h"

namespace {

constexpr int kMaxBootFrames = 600;

class BootTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::Prefs::Use(nullptr);  // a new player: nothing stored
        RegisterGameTypes();
        pf::Log::SetCapture(&log);
    }
    void TearDown() override {
        pf::Log::SetCapture(nullptr);
        pf::Prefs::Use(nullptr);
    }

    // Loads the scene and steps until the menu is shown with input unblocked; the frame count, or -1.
    int Boot() {
        auto scene = pf::Resources::Current().Load<pf::SceneAsset>("Scenes/Main");
        if (!scene) return -1;
        roots = pf::Instantiate(*scene);
        for (int frame = 1; frame <= kMaxBootFrames; ++frame) {
            engine.Step(1.f / 60.f);
            if (MenuUp()) return frame;
        }
        return -1;
    }

    static bool MenuUp() {
        UIManager* ui = UIManager::Instance();
        if (ui == nullptr || ui->currState != UISTATE::MENU) return false;
        // The blocker exists only from the raycast screen's load on, and is lowered when the menu shows.
        return ui->raycast && !ui->raycast->activeSelf() && ui->mainMenu && ui->mainMenu->activeSelf() &&
               !(ui->loadingScreen && ui->loadingScreen->activeSelf());
    }

    std::string Log() const {
        std::string all;
        for (const std::string& line : log) all += line + "\n";
        return all;
    }

    pf::Engine engine;
    std::vector<std::string> log;
    std::vector<pf::Ref<pf::GameObject>> roots;
};

TEST_F(BootTest, ReachesTheMenuWithTheBoardResetForLevelOne) {
    const int frames = Boot();
    ASSERT_GT(frames, 0) << "no menu within " << kMaxBootFrames << " frames\n" << Log();

    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->Level(), 1);
    EXPECT_EQ(gm->Lives(), 3);
    EXPECT_FALSE(gm->IsGameplay());
    EXPECT_EQ(gm->TempMoney(), 0);

    // Level 1: the first environment with its stage object 1, and stage configuration 1 for the spawner.
    const auto& stages = gm->LevelControllers();
    ASSERT_TRUE(stages[0] && stages[1]);
    EXPECT_TRUE(stages[0]->gameObject().activeSelf());
    EXPECT_FALSE(stages[1]->gameObject().activeSelf());
    for (size_t k = 0; k < stages[0]->stageEnv.size(); ++k)
        EXPECT_EQ(stages[0]->stageEnv[k]->activeSelf(), k == 1) << "stage object " << k;
    ResourceManager* rm = ResourceManager::Instance();
    ASSERT_NE(rm, nullptr);
    ASSERT_GE(rm->sso.size(), 25u);
    ASSERT_NE(EnemySpawner::Instance(), nullptr);
    EXPECT_EQ(EnemySpawner::Instance()->totalEnemyToSpawn, rm->sso[1]->TotalEnemyToSpawn);

    // The scenery: the menu's shown, the choice's hidden until asked for.
    ASSERT_TRUE(gm->mainMenu && gm->chooseCharacter);
    EXPECT_TRUE(gm->mainMenu->gameObject().activeInHierarchy());
    EXPECT_FALSE(gm->chooseCharacter->gameObject().activeSelf());

    // Both characters, at their places, dressed in skin 0 with weapon 0 and a switched-off beam each.
    const char* hair[] = {"BoyHair0", "GirlHair0"};
    const char* body[] = {"BoyBody0", "GirlBody0"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "boy" : "girl");
        const pf::Ref<PlayerControl>& pc = gm->PlayerControls()[i];
        ASSERT_TRUE(pc);
        EXPECT_EQ(int(pc->player), int(i));
        EXPECT_EQ(pc->gameObject().tag(), "Character");
        EXPECT_EQ(&pc->transform().parent()->gameObject(), gm->environment.Get());
        const pf::Vec3 at = pc->transform().position(), place = gm->characterPlacement[i]->position();
        EXPECT_NEAR(at.x, place.x, 0.05f);
        EXPECT_NEAR(at.z, place.z, 0.05f);
        ASSERT_TRUE(pc->playerSkin);
        const PlayerSkin& skin = *pc->playerSkin;
        ASSERT_GE(skin.bodySkin.size(), 2u);
        EXPECT_EQ(skin.bodySkin[0]->material.name, hair[i]);
        EXPECT_EQ(skin.bodySkin[1]->material.name, body[i]);
        ASSERT_GE(skin.weaponType.size(), 3u);
        for (size_t w = 0; w < skin.weaponType.size(); ++w)
            EXPECT_EQ(skin.weaponType[w]->activeSelf(), w == 0) << "weapon " << w;
        ASSERT_TRUE(pc->laserGO);
        EXPECT_TRUE(pc->LaserScript());
        EXPECT_TRUE(pc->muzzle);
    }
    // The choice screen's figures wear the same looks.
    for (size_t i = 0; i < 2; ++i) {
        const PlayerSkin& dummy = *gm->chooseCharacter->playerSkin[i];
        EXPECT_EQ(dummy.bodySkin[0]->material.name, hair[i]);
        EXPECT_EQ(dummy.weaponType[0]->activeSelf(), true);
    }

    // The reset's camera pose.
    ASSERT_TRUE(gm->cam);
    EXPECT_EQ(pf::Camera::main(), gm->cam.Get());
    const pf::Vec3 cam = gm->cam->transform().position();
    EXPECT_NEAR(cam.x, 2.3f, 1e-3f);
    EXPECT_NEAR(cam.y, 2.96f, 1e-3f);
    EXPECT_NEAR(cam.z, -3.4f, 1e-3f);
}

// A skin is a shape as well as a colour: each of the three shows its own hair style (the boy's spikes, cap
// or quiff; the girl's ponytail, buns or long hair) and the girl her own dress cut, the others' hidden,
// on the characters in play and on the choice screen's figures alike.
TEST_F(BootTest, EachSkinShowsItsOwnHairStyleAndDressCut) {
    ASSERT_GT(Boot(), 0) << Log();
    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    for (int type = 2; type >= 0; --type) {
        gm->SwapBoySkin(type);
        gm->SwapGirlSkin(type);
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE((i == 0 ? "boy, skin " : "girl, skin ") + std::to_string(type));
            const PlayerSkin* skins[] = {gm->PlayerControls()[i]->playerSkin.Get(),
                                         gm->chooseCharacter->playerSkin[i].Get()};
            for (const PlayerSkin* skin : skins) {
                ASSERT_NE(skin, nullptr);
                ASSERT_EQ(skin->hairStyles.size(), 3u);
                ASSERT_EQ(skin->styles.size(), i == 0 ? 0u : 3u) << "only the girl has dress cuts";
                for (const auto* list : {&skin->hairStyles, &skin->styles})
                    for (size_t k = 0; k < list->size(); ++k) {
                        ASSERT_TRUE((*list)[k]);
                        EXPECT_EQ((*list)[k]->activeSelf(), int(k) == type) << "style " << k;
                    }
            }
        }
    }
}

TEST_F(BootTest, TheMenuStaysQuietAfterBoot) {
    ASSERT_GT(Boot(), 0) << Log();
    // Nothing moves on its own at the menu: no enemies come, the level does not start.
    for (int i = 0; i < 120; ++i) engine.Step(1.f / 60.f);
    EXPECT_TRUE(MenuUp());
    EXPECT_FALSE(GameManager::Instance()->IsGameplay());
    EXPECT_EQ(EnemySpawner::Instance()->spawnedEnemies, 0);
}

}  // namespace
