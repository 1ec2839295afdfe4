#pragma once
// What changes on a character's look, the shop's rotating preview, and a stage environment's objects.
#include <vector>

#include "platform/fields_fwd.h"
#include "platform/render.h"

// On each character and each choose-character dummy.
class PlayerSkin : public pf::Component {
public:
    PlayerSkin() { moments = 0; }
    std::vector<pf::Ref<pf::Renderer>> bodySkin;       // 0 hair, 1 body, further ones never changed
    std::vector<pf::Ref<pf::GameObject>> weaponType;   // one weapon model per index; exactly one active
    std::vector<pf::Ref<pf::Renderer>> bodySkinInvul;  // renderers tinted while invulnerable
    // The shapes of each look, one per index, exactly one of each list shown: a hair style (or a hat) and a
    // dress cut. Either list may be empty (a figure without that choice).
    std::vector<pf::Ref<pf::GameObject>> hairStyles;
    std::vector<pf::Ref<pf::GameObject>> styles;

    static void Reflect(pf::TypeInfoBuilder<PlayerSkin>& b);
};

class SkinPreview : public pf::Component {
public:
    SkinPreview() { moments = kUpdate; }
    std::vector<pf::Ref<pf::GameObject>> boySkinObj, girlSkinObj, weaponSkinObj;
    static constexpr float ROTATION_SPEED = 50;  // degrees per second

    void SetBoySkin(int skinIndex);
    void SetGirlSkin(int skinIndex);
    void SetWeaponSkin(int skinIndex);
    void DisableAll();
    void Update() override;

    static void Reflect(pf::TypeInfoBuilder<SkinPreview>& b);
};

// On each of the two stage environments.
class LevelController : public pf::Component {
public:
    LevelController() { moments = 0; }
    std::vector<pf::Ref<pf::GameObject>> stageEnv = std::vector<pf::Ref<pf::GameObject>>(5);
    void CallStage(int num);

    // The board's looks (meadow, beach, snow, ...), one per band of levels: the colours of the ground, the
    // walls and the blocks by look, and under each block of every stage object one dressing per look
    // (named "Look0", "Look1", ...: a hedge's bushes, a crate's planks, a rock's snow).
    pf::Ref<pf::Renderer> ground;
    std::vector<pf::Ref<pf::Renderer>> walls;
    std::vector<pf::Color> groundColors, wallColors, blockColors;
    static constexpr int kLevelsPerLook = 8;
    // The look of stored level `level`: bands of kLevelsPerLook levels, in turn.
    static int LookFor(int level, int looks);
    void ShowLook(int look);
    int look() const { return look_; }

    static void Reflect(pf::TypeInfoBuilder<LevelController>& b);

private:
    int look_ = -1;
};
