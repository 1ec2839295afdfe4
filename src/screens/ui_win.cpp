#include "screens/ui_win.h"

#include "content/audio_manager.h"
#include "core/game_manager.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"

void UIWin::Start() {
    if (cont)
        cont->onClick.AddListener([self = pf::Ref<UIWin>(this)] {
            if (self) self->Continue();
        });
}

void UIWin::EnableUI() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::WIN);
    ShowTexts();
}

void UIWin::Continue() {
    PayOut([] {
        if (UIManager* ui = UIManager::Instance()) ui->StartTransition(0, false);
        // The level number was advanced a second after this screen showed; the next level's environment,
        // stage object and stage configuration are set while the transition still covers the screen.
        if (GameManager* gm = GameManager::Instance()) gm->SelectStage(gm->Level());
    });
}
