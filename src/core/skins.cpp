#include "core/skins.h"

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
