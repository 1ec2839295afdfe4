#include "screens/ui_menu.h"

#include "content/audio_manager.h"
#include "core/game_manager.h"
#include "platform/ui.h"
#include "screens/ui_feedback.h"
#include "screens/ui_manager.h"

namespace {
constexpr size_t kSoundSwitch = 0;
}

void UIMenu::Start() {
    const pf::Ref<UIMenu> self(this);
    if (settings)
        settings->onClick.AddListener([self] {
            if (self) self->Setting();
        });
    if (play)
        play->onClick.AddListener([self] {
            if (self) self->Play();
        });
    if (shop)
        shop->onClick.AddListener([self] {
            if (self) self->Shop();
        });
    pf::Toggle* sound = kSoundSwitch < toggleData.size() ? toggleData[kSoundSwitch].toggle.Get() : nullptr;
    if (sound == nullptr) return;
    started_ = true;
    sound->onValueChanged.AddListener([self](bool on) {
        if (self) self->Sound(on);
    });
    if (const GameManager* gm = GameManager::Instance()) sound->SetIsOn(gm->Sound());
}

void UIMenu::EnableUI() {
    const GameManager* gm = GameManager::Instance();
    if (gm == nullptr) return;
    UIFeedback::SetNumber(money.Get(), gm->Money());
    // The stored level is the one the play button starts (a win has moved it on by the time the menu shows).
    UIFeedback::SetNumber(level.Get(), gm->Level(), "LEVEL ");
    UIFeedback::SetRound(round.Get(), gm->Level());
    // The speaker follows the setting wherever it was changed (the settings screen has its own switch).
    // Before Start it is Start that applies the setting, through the switch's listener.
    if (started_ && kSoundSwitch < toggleData.size()) toggleData[kSoundSwitch].Show(gm->Sound());
}

void UIMenu::Play() {
    UIFeedback::Accept();
    if (UIManager* ui = UIManager::Instance()) ui->StartTransitionChooseCharacter();
}

void UIMenu::Setting() {
    UIFeedback::Accept();
    if (UIManager* ui = UIManager::Instance()) ui->UIState(UISTATE::SETTINGS, 0);
}

void UIMenu::Shop() {
    UIFeedback::Accept();
    if (UIManager* ui = UIManager::Instance()) ui->UIState(UISTATE::SHOP, 0);
}

void UIMenu::Sound(bool active) {
    if (gameObject().activeInHierarchy()) UIFeedback::Accept();
    if (kSoundSwitch < toggleData.size()) toggleData[kSoundSwitch].ShowIcon(active);
    if (AudioManager* audio = AudioManager::Instance()) audio->MuteSound(!active);
}
