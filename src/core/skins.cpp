#include "core/skins.h"

#include <cstdio>
#include <string>

#include "base/mdl.h"
#include "platform/time.h"

namespace {

void SetAllActive(const std::vector<pf::Ref<pf::GameObject>>& objects, bool active) {
    for (const auto& o : objects)
        if (o) o->SetActive(active);
}

// Shows entry `index` after everything was hidden. The lists are authored: a short one is a content bug that
// must not take the game down, so it is logged and the entry skipped.
void ShowOnly(const std::vector<pf::Ref<pf::GameObject>>& objects, int index, const char* owner,
              const char* field) {
    SetAllActive(objects, false);
    if (index < 0 || size_t(index) >= objects.size() || !objects[size_t(index)]) {
        MDL::LogError(std::string(owner) + "." + field + ": no object at index " + std::to_string(index) +
                      " (the list has " + std::to_string(objects.size()) +
                      " entries); add one in the content");
        return;
    }
    objects[size_t(index)]->SetActive(true);
}

}  // namespace

void SkinPreview::DisableAll() {
    SetAllActive(boySkinObj, false);
    SetAllActive(girlSkinObj, false);
    SetAllActive(weaponSkinObj, false);
}

void SkinPreview::SetBoySkin(int skinIndex) {
    DisableAll();
    ShowOnly(boySkinObj, skinIndex, "SkinPreview", "boySkinObj");
}

void SkinPreview::SetGirlSkin(int skinIndex) {
    DisableAll();
    ShowOnly(girlSkinObj, skinIndex, "SkinPreview", "girlSkinObj");
}

void SkinPreview::SetWeaponSkin(int skinIndex) {
    DisableAll();
    ShowOnly(weaponSkinObj, skinIndex, "SkinPreview", "weaponSkinObj");
}

void SkinPreview::Update() {
    // Turning about the world up direction expressed as local Euler angles: an upright preview spins about
    // its vertical axis at ROTATION_SPEED degrees per second of game time.
    pf::Transform& t = transform();
    t.Rotate(t.up() * (pf::Time::DeltaTime() * ROTATION_SPEED));
}

void LevelController::CallStage(int num) {
    ShowOnly(stageEnv, num, "LevelController", "stageEnv");
}

int LevelController::LookFor(int level, int looks) {
    if (looks <= 0) return 0;
    const int band = (level < 0 ? 0 : level) / kLevelsPerLook;
    return band % looks;
}

void LevelController::ShowLook(int look) {
    const size_t n = groundColors.size();
    if (look < 0 || size_t(look) >= n || wallColors.size() != n || blockColors.size() != n) {
        MDL::LogError("LevelController: no look " + std::to_string(look) + " (the colour lists have " +
                      std::to_string(groundColors.size()) + ", " + std::to_string(wallColors.size()) +
                      " and " + std::to_string(blockColors.size()) + " entries); add one in the content");
        return;
    }
    look_ = look;
    if (pf::Renderer* g = ground.Get()) g->material.color = groundColors[size_t(look)];
    for (const pf::Ref<pf::Renderer>& w : walls)
        if (pf::Renderer* r = w.Get()) r->material.color = wallColors[size_t(look)];
    // Every block of every stage object, shown or not, so a later stage object has the same look.
    char name[32];
    for (const pf::Ref<pf::GameObject>& stage : stageEnv) {
        if (!stage) continue;
        for (pf::Transform* block : stage->transform().children()) {
            if (pf::Renderer* r = block->gameObject().GetComponent<pf::Renderer>())
                r->material.color = blockColors[size_t(look)];
            for (size_t k = 0; k < n; ++k) {
                std::snprintf(name, sizeof name, "Look%u", unsigned(k % 1000));
                if (pf::Transform* dressing = block->Find(name))
                    dressing->gameObject().SetActive(int(k) == look);
            }
        }
    }
}
