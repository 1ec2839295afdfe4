/*
 * Sets the earnings to the fixed consolation on entry; the retry button hands PayOut a callback
 * that starts the transition, so leaving the screen waits on the payout.
 */
#include "screens/ui_lose.h"

#include "content/audio_manager.h"
#include "core/game_manager.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"

void UILose::Start() {
    if (retry)
        retry->onClick.AddListener([self = pf::Ref<UILose>(this)] {
            if (self) self->Retry();
        });
}

void UILose::EnableUI() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::LOSE);
    // Done before ShowTexts, which therefore runs with the earnings already replaced.
    if (GameManager* gm = GameManager::Instance()) gm->SetTempMoney(kConsolation);
    ShowTexts();
}

void UILose::Retry() {
    // The level, its environment and its stage stay: the next play replays it.
    PayOut([] {
        if (UIManager* ui = UIManager::Instance()) ui->StartTransition(0, false);
    });
}

void UILose::Continue() {
    Retry();
}
