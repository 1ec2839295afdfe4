#include "screens/main_menu.h"

#include <string>

#include "base/mdl.h"
#include "core/game_manager.h"
#include "core/skins.h"

namespace {
constexpr const char* kIdlePose = "IdlePose";

void StrikePose(const std::vector<pf::Ref<pf::Animator>>& figures) {
    for (const auto& figure : figures)
        if (pf::Animator* a = figure.Get()) a->Play(kIdlePose);
}

// Which obstacle set belongs to the level about to be played: the same split as the choice of stage
// environment (first for 0-5 of every ten, second for 6-9), taken on the non-negative remainder so a
// tampered level number still picks a set.
size_t ObstacleSetFor(int level) {
    const int digit = ((level % 10) + 10) % 10;
    return digit < 6 ? 0 : 1;
}

void ShowObstacles(const std::vector<pf::Ref<pf::GameObject>>& obstacle, const char* owner) {
    const GameManager* gm = GameManager::Instance();
    if (gm == nullptr) return;
    if (obstacle.size() < 2 || !obstacle[0] || !obstacle[1]) {
        MDL::LogError(std::string(owner) + ".obstacle: needs two obstacle sets (0 and 1); none is switched");
        return;
    }
    const size_t shown = ObstacleSetFor(gm->Level());
    obstacle[shown]->SetActive(true);
    obstacle[1 - shown]->SetActive(false);
}
}  // namespace

void MainMenu::SetDummy() {
    StrikePose(dummy);
}

void MainMenu::SetHomeObstacle() {
    ShowObstacles(obstacle, "MainMenu");
}

void MainMenu::OnEnable() {
    StrikePose(dummy);
}

void ChooseCharacter::SetDummy() {
    StrikePose(dummy);
}

void ChooseCharacter::SetHomeObstacle() {
    ShowObstacles(obstacle, "ChooseCharacter");
}
