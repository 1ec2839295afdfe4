/*
 * Lets the player pick a figure by tapping it and then start the level. EnableUI brings up the
 * scenery held by the GameManager, and Update turns each press into a ray from that scenery's
 * camera. The hit collider's tag decides both gm->player and where the two figures move. Play
 * hands over to the UIManager's transition.
 */
#include "screens/ui_choose_character.h"

#include "core/game_manager.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/screen.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/main_menu.h"
#include "screens/ui_feedback.h"
#include "screens/ui_manager.h"

namespace {
constexpr float kStepSeconds = 1;
}

void UIChooseCharacter::Start() {
    if (play)
        play->onClick.AddListener([self = pf::Ref<UIChooseCharacter>(this)] {
            if (self) self->Play();
        });
}

void UIChooseCharacter::EnableUI() {
    const GameManager* gm = GameManager::Instance();
    ChooseCharacter* scenery = gm ? gm->chooseCharacter.Get() : nullptr;
    if (scenery == nullptr) return;
    scenery->gameObject().SetActive(true);
    scenery->SetDummy();
    scenery->SetHomeObstacle();
}

void UIChooseCharacter::Play() {
    UIFeedback::Accept();
    if (UIManager* ui = UIManager::Instance()) ui->StartTransitionPlay();
}

void UIChooseCharacter::Update() {
    if (!pf::Input::GetMouseButtonDown(0)) return;
    GameManager* gm = GameManager::Instance();
    const ChooseCharacter* scenery = gm ? gm->chooseCharacter.Get() : nullptr;
    const pf::Camera* cam = scenery ? scenery->cam.Get() : nullptr;
    if (cam == nullptr) return;

    // The ray is built from the pointer position together with the current screen size, so it
    // stays right after a resize.
    const pf::Ray ray = cam->ScreenPointToRay(pf::Input::mousePosition(),
                                              {float(pf::Screen::width()), float(pf::Screen::height())});
    pf::RaycastHit hit;
    if (!pf::Physics::Raycast(ray.origin, ray.direction, hit, pf::Physics::kInfinity, pf::Layers::kAllLayers))
        return;
    const pf::Collider* collider = hit.collider.Get();
    if (collider == nullptr) return;

    Enums::PLAYER choice;
    pf::Vec3 boyTarget, girlTarget;
    // Both targets are set in each branch because the figures swap places: tapping "Chara_2" sends
    // the girl to frontPos and the boy back to malePos.
    if (collider->CompareTag("Chara_1")) {
        choice = Enums::PLAYER_1;
        boyTarget = frontPos;
        girlTarget = femalePos;
    } else if (collider->CompareTag("Chara_2")) {
        choice = Enums::PLAYER_2;
        boyTarget = malePos;
        girlTarget = frontPos;
    } else {
        return;
    }
    // Tapping the figure already chosen starts no new tweens.
    if (gm->player == choice) return;
    gm->player = choice;
    // Earlier steps are left running: a quick change of mind blends into the new one.
    if (scenery->dummy.size() > 0 && scenery->dummy[0])
        pf::Tweens::DOMove(scenery->dummy[0]->transform(), boyTarget, kStepSeconds);
    if (scenery->dummy.size() > 1 && scenery->dummy[1])
        pf::Tweens::DOMove(scenery->dummy[1]->transform(), girlTarget, kStepSeconds);
}
