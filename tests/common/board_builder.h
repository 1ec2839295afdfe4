#pragma once
// A small game board built in code, for tests and benchmarks of the game logic: ground with a navigation
// mesh, the game camera, the game manager and resource holder, the two characters (body, look, weapons,
// muzzle, optional beams), the two stage environments and the menu and choice scenery. Booting it does what
// the game's preload does with the objects it made, so a caller starts where the game stands after start-up.
//
//   pf::Engine engine; board::Board b = board::Build();
//
// No screens: the managers run without a screen manager (HUD and screen changes are skipped). Free of
// GoogleTest; the test fixture over it is board_fixture.h. Compiled once (board_builder.cpp), in the
// library beamduo_test_board.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "characters/laser.h"
#include "characters/player_control.h"
#include "content/resource_manager.h"
#include "core/game_manager.h"
#include "core/skins.h"
#include "enemies/stage_config.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/layers.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "screens/main_menu.h"

namespace board {

struct Options {
    // The two characters with rigid body, collider (tag "Character"), agent, animator, look and weapons.
    bool characters = true;
    // A beam built in code on each character, paired as SeeEachOther pairs them (no template needed).
    bool beams = true;
    // The beams also get what the beam template gives them beyond the line: a glow of their own, an end
    // effect at the hit point and the template's ray layers (what a benchmark of the beam in play wants).
    bool beamEffects = false;
    // Stage environments (5 stage objects each), menu and choice scenery.
    bool scenery = true;
    // Run the preload's steps on what was built: stage selection for the stored level, looks and weapon,
    // and the first level reload. Needs characters and scenery.
    bool boot = true;
    // Entries of `sso`; entry i has TotalEnemyToSpawn 100 + i, so a test can tell which one was taken.
    int stageConfigs = 25;
    // Ground: a walkable box this wide and deep, its top at y = 0.
    float groundSize = 20;
    // Where the boy and the girl stand.
    pf::Vec3 boyPlacement{-2, 0, 0};
    pf::Vec3 girlPlacement{2, 0, 0};
};

// Skin materials are named "<list><index>", e.g. "hairMaleSkin2".
inline constexpr int kSkins = 3;
inline constexpr int kStageObjects = 5;
inline const pf::Color kInvulColor{1, 0.2f, 0.2f, 0.5f};
inline const pf::Color kBaseColor{1, 1, 1, 1};

// What Build made. References, so a test can also destroy parts and see the code cope.
struct Board {
    pf::Ref<GameManager> gm;
    pf::Ref<ResourceManager> resources;
    pf::Ref<pf::Camera> cam;
    pf::Ref<pf::GameObject> ground;
    pf::Ref<pf::GameObject> environment;
    std::array<pf::Ref<pf::Transform>, 2> placement;
    std::array<pf::Ref<PlayerControl>, 2> characters;  // 0 boy, 1 girl
    std::array<pf::Ref<LevelController>, 2> stages;    // 0 "Stage_1", 1 "Stage_2"
    pf::Ref<MainMenu> mainMenu;
    pf::Ref<ChooseCharacter> chooseCharacter;
    std::vector<std::shared_ptr<StageConfig>> configs;  // the same objects as resources->sso

    PlayerControl& boy() const { return *characters[0]; }
    PlayerControl& girl() const { return *characters[1]; }
    PlayerSkin& skin(int i) const { return *characters[size_t(i)]->playerSkin; }
    // The choice scenery's figure looks: 0 boy, 1 girl.
    PlayerSkin& dummySkin(int i) const { return *chooseCharacter->playerSkin[size_t(i)]; }
};

pf::Material NamedMaterial(const std::string& name);

// A child under a tree being built; Awaken of the root finishes the whole tree.
pf::GameObject& Part(pf::GameObject& parent, std::string name, pf::Vec3 local = pf::Vec3(0));

// Hair (0), body (1) and a third renderer that swaps never touch; weapons 0..kSkins-1, weapon 0 shown.
PlayerSkin& DressableFigure(pf::GameObject& root, const std::string& who);

PlayerControl& MakeCharacter(Enums::PLAYER who, pf::Vec3 at, pf::Transform* parent);

// What InitLaser makes from the beam template: a switched-off beam under the muzzle, along its forward axis.
Laser& MakeBeam(PlayerControl& pc, bool effects = false);

// The pairing half of SeeEachOther, with beams built in code instead of from the template.
void Pair(PlayerControl& boy, PlayerControl& girl, bool beams, bool effects = false);

LevelController& MakeStage(const char* name);

pf::Ref<pf::GameObject> Obstacles(pf::GameObject& root, int i);

MainMenu& MakeMenuScenery();

ChooseCharacter& MakeChoiceScenery();

// Skins of kSkins materials each, the two colours and `stageConfigs` stage entries (also appended to `out`).
void FillResources(ResourceManager& rm, int stageConfigs, std::vector<std::shared_ptr<StageConfig>>& out);

// Builds the board in the current engine's scene. The preference store is whatever is bound (tests bind a
// fresh in-memory one first; BoardTest does).
Board Build(const Options& o = {});

}  // namespace board
