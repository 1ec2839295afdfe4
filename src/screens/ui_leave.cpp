/*
 * Backs the quit prompt: confirming ends the application, cancelling plays the close animation and
 * asks UIManager for the menu. Start looks up the animator and OnEnable switches it on.
 * AnimationDone switches it off, which is why Cancel enables it again before playing "Close".
 */
#include "screens/ui_leave.h"

#include "content/audio_manager.h"
#include "platform/animation.h"
#include "platform/device.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"

namespace {
constexpr int kVibrateMs = 25;
constexpr float kCloseSeconds = 0.33f;
}  // namespace

void UILeave::Start() {
    anim = GetComponent<pf::Animator>();
    if (cancel)
        cancel->onClick.AddListener([self = pf::Ref<UILeave>(this)] {
            if (self) self->Cancel();
        });
    if (confirm)
        confirm->onClick.AddListener([self = pf::Ref<UILeave>(this)] {
            if (self) self->Confirm();
        });
}

void UILeave::OnEnable() {
    if (anim) anim->SetEnabled(true);
}

void UILeave::AnimationDone() {
    if (anim) anim->SetEnabled(false);
}

void UILeave::Cancel() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::DECLINE);
    pf::Device::Vibrate(kVibrateMs);
    if (anim) {
        anim->SetEnabled(true);
        anim->Play("Close");
    }
    // The panel is hidden by the switch to MENU, so the delay is the time the close animation has
    // to be seen.
    if (UIManager* ui = UIManager::Instance()) ui->UIState(UISTATE::MENU, kCloseSeconds);
}

void UILeave::Confirm() {
    pf::Device::Quit();
}
