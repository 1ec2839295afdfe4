/*
 * Prepares the field registry and the physics layers before content is loaded. RegisterGameTypes
 * runs top to bottom: engine types first, then project-wide tables, then the enum names, then
 * components and records. GameCollisionMatrix builds the layer rules, and RegisterGameTypes
 * installs them. Each type is registered under a string literal written separately from the C++
 * name, so renaming a class does not rename its registered type.
 */
#include "registry/game_types.h"

#include "base/enums.h"
#include "characters/laser.h"
#include "characters/player_control.h"
#include "characters/steer_ring.h"
#include "content/audio_manager.h"
#include "content/particle_manager.h"
#include "content/poses.h"
#include "content/resource_manager.h"
#include "content/rotator.h"
#include "content/screen_optimizer.h"
#include "core/game_manager.h"
#include "core/motion.h"
#include "core/skins.h"
#include "enemies/enemy.h"
#include "enemies/enemy_config.h"
#include "enemies/enemy_movement.h"
#include "enemies/enemy_spawner.h"
#include "enemies/stage_config.h"
#include "platform/fields.h"
#include "platform/layers.h"
#include "platform/physics.h"
#include "screens/main_menu.h"
#include "screens/toggle_data.h"
#include "screens/ui_choose_character.h"
#include "screens/ui_coin_popups.h"
#include "screens/ui_gameplay.h"
#include "screens/ui_hints.h"
#include "screens/ui_leave.h"
#include "screens/ui_loading.h"
#include "screens/ui_lose.h"
#include "screens/ui_manager.h"
#include "screens/ui_menu.h"
#include "screens/ui_settings.h"
#include "screens/ui_shop.h"
#include "screens/ui_tap_prompt.h"
#include "screens/ui_transition.h"
#include "screens/ui_win.h"

pf::CollisionMatrix GameCollisionMatrix() {
    // Enemies and pick-ups are there to be met by the characters and by nothing else: an enemy trigger
    // brushing another enemy, a pick-up or a wall would only be one more pair for the world to test every
    // step, and no handler cares. The characters meet everything.
    pf::CollisionMatrix m;
    // The one layer the loops below skip, which leaves its pairs with enemies and pick-ups
    // switched on.
    const int character = pf::Layers::NameToLayer("Character");
    for (const char* name : {"Enemy", "PickUp"}) {
        const int layer = pf::Layers::NameToLayer(name);
        // The range includes the layer itself, so Enemy against Enemy is cleared too. The pair of
        // Enemy and PickUp is cleared once from each side.
        for (int other = 0; other < pf::Layers::kCount; ++other)
            if (other != character) m.Set(layer, other, false);
    }
    return m;
}

// One line per type, sorted by name.
void RegisterGameTypes() {
    pf::RegisterEngineTypes();
    pf::SetStateClips(kStateClips);
    // Set for the whole project, not for one scene, so a change in GameCollisionMatrix affects
    // every collider on those layers.
    pf::Physics::SetCollisionMatrix(GameCollisionMatrix());
    // Names and values come from the rows of kEnemyKinds through member pointers, so a row added
    // to that table extends this enum without an edit here.
    pf::DeclareEnum("EnemyType", kEnemyKinds, &EnemyKind::type, &EnemyKind::name);
    // Listed by hand, unlike the two table-driven enums: a new enumerator has no registered name
    // until it gets a pair here.
    pf::DeclareEnum<Enums::PLAYER>("PLAYER", {{"PLAYER_1", Enums::PLAYER_1}, {"PLAYER_2", Enums::PLAYER_2}});
    pf::DeclareEnum("POWERUPTYPE", kPickUpKinds, &PickUpKind::type, &PickUpKind::name);
    pf::DeclareEnum<Enums::SpawnMethod>("SpawnMethod", {{"RoundRobin", Enums::SpawnMethod::RoundRobin},
                                                        {"Random", Enums::SpawnMethod::Random},
                                                        {"Weight", Enums::SpawnMethod::Weight}});
    pf::DeclareEnum<Enums::Stage>(
        "Stage",
        {{"EASY", Enums::Stage::EASY}, {"NORMAL", Enums::Stage::NORMAL}, {"HARD", Enums::Stage::HARD}});
    pf::RegisterComponent<AudioManager>("AudioManager");
    pf::RegisterComponent<CameraShake>("CameraShake");
    pf::RegisterComponent<ChooseCharacter>("ChooseCharacter");
    pf::RegisterComponent<Enemy>("Enemy");
    pf::RegisterComponent<EnemyMovement>("EnemyMovement");
    pf::RegisterComponent<EnemySpawner>("EnemySpawner");
    pf::RegisterComponent<GameManager>("GameManager");
    pf::RegisterComponent<Laser>("Laser");
    pf::RegisterComponent<LevelController>("LevelController");
    pf::RegisterComponent<MainMenu>("MainMenu");
    pf::RegisterComponent<ParticleManager>("ParticleManager");
    pf::RegisterComponent<PlayerControl>("PlayerControl");
    pf::RegisterComponent<PlayerSkin>("PlayerSkin");
    pf::RegisterComponent<PowerUp>("PowerUp");
    pf::RegisterComponent<ResourceManager>("ResourceManager");
    pf::RegisterComponent<Rotator>("Rotator");
    pf::RegisterComponent<ScreenOptimizer>("ScreenOptimizer");
    pf::RegisterComponent<SkinButton>("SkinButton");
    pf::RegisterComponent<SkinPreview>("SkinPreview");
    pf::RegisterComponent<SteerRing>("SteerRing");
    pf::RegisterComponent<UIChooseCharacter>("UIChooseCharacter");
    pf::RegisterComponent<UICoinPopups>("UICoinPopups");
    pf::RegisterComponent<UIGameplay>("UIGameplay");
    pf::RegisterComponent<UIHints>("UIHints");
    pf::RegisterComponent<UILeave>("UILeave");
    pf::RegisterComponent<UILoading>("UILoading");
    // UIResult has no line in this list. Its fields reach UILose and UIWin through the Base call
    // in their Reflect methods.
    pf::RegisterComponent<UILose>("UILose");
    pf::RegisterComponent<UIManager>("UIManager");
    pf::RegisterComponent<UIMenu>("UIMenu");
    pf::RegisterComponent<UISettings>("UISettings");
    pf::RegisterComponent<UIShop>("UIShop");
    pf::RegisterComponent<UITapPrompt>("UITapPrompt");
    pf::RegisterComponent<UITransition>("UITransition");
    pf::RegisterComponent<UIWin>("UIWin");
    pf::RegisterRecord<EnemyConfig>("EnemyConfig", nullptr);
    pf::RegisterRecord<StageConfig>("StageConfig", nullptr);
    // ToggleData is a plain struct without a pf::Component base, so it is registered as a record
    // and not as a component.
    pf::RegisterRecord<ToggleData>("ToggleData", nullptr);
}
