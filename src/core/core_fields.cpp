// Authored fields of the game core's components, declared once for loading, checking and the state output.
#include "core/game_manager.h"
#include "core/skins.h"
#include "platform/field_codecs.h"

// Each Reflect pairs a text name with a member pointer, so a component's list order set here
// matters wherever GameManager indexes it.
void GameManager::Reflect(pf::TypeInfoBuilder<GameManager>& b) {
    b.Field("cam", &GameManager::cam);
    b.Field("environment", &GameManager::environment);
    b.Field("disableUIGameplay", &GameManager::disableUIGameplay);
    // Entry 0 places PLAYER_1 and entry 1 PLAYER_2; without an entry, CreateCharacter falls back
    // to the manager's own position.
    b.Field("characterPlacement", &GameManager::characterPlacement);
    b.Field("skinPreview", &GameManager::skinPreview);
}

void PlayerSkin::Reflect(pf::TypeInfoBuilder<PlayerSkin>& b) {
    // Order matters: Dress gives entry 0 the hair material and entry 1 the body material.
    b.Field("bodySkin", &PlayerSkin::bodySkin);
    b.Field("weaponType", &PlayerSkin::weaponType);
    b.Field("bodySkinInvul", &PlayerSkin::bodySkinInvul);
    // Indexed by skin type: type 2 with only two entries hides both.
    b.Field("hairStyles", &PlayerSkin::hairStyles);
    b.Field("styles", &PlayerSkin::styles);
}

void SkinPreview::Reflect(pf::TypeInfoBuilder<SkinPreview>& b) {
    b.Field("boySkinObj", &SkinPreview::boySkinObj);
    b.Field("girlSkinObj", &SkinPreview::girlSkinObj);
    b.Field("weaponSkinObj", &SkinPreview::weaponSkinObj);
}

void LevelController::Reflect(pf::TypeInfoBuilder<LevelController>& b) {
    b.Field("stageEnv", &LevelController::stageEnv);
    b.Field("ground", &LevelController::ground);
    b.Field("walls", &LevelController::walls);
    // The entry count feeds LookFor, so adding a colour can change the look chosen for a level.
    b.Field("groundColors", &LevelController::groundColors);
    b.Field("wallColors", &LevelController::wallColors);
    b.Field("blockColors", &LevelController::blockColors);
}
