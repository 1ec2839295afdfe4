/*
 * Ties the settings switches to their stored choices and carries each change on to the sound, the
 * music, the vibration or the camera motion. Init adds each listener before it sets the switch, so
 * a stored value that differs from the authored one runs through the same handler as a tap. The
 * handlers click only while the panel is active, which keeps start-up quiet. EnableUI reads the
 * stored values again on each entry, so a change made on another screen shows here.
 */
#include "screens/ui_settings.h"

#include "base/mdl.h"
#include "content/audio_manager.h"
#include "core/game_manager.h"
#include "core/motion.h"
#include "platform/animation.h"
#include "platform/device.h"
#include "platform/ui.h"
#include "screens/ui_manager.h"

namespace {
constexpr int kVibrateMs = 25;
constexpr float kCloseSeconds = 0.5f;
constexpr size_t kSoundSwitch = 0;
constexpr size_t kVibrationSwitch = 1;

void Click() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::ACCEPT);
    pf::Device::Vibrate(kVibrateMs);
}
}  // namespace

void UISettings::Init() {
    if (!anim) anim = GetComponent<pf::Animator>();
    if (accept)
        accept->onClick.AddListener([self = pf::Ref<UISettings>(this)] {
            if (self) self->Accept();
        });
    // Bound ahead of the size check below, so this switch works even when toggleData is too short.
    if (pf::Toggle* motion = reducedMotion.toggle.Get()) {
        motion->onValueChanged.AddListener([self = pf::Ref<UISettings>(this)](bool on) {
            if (self) self->ReducedMotion(on);
        });
        motion->SetIsOn(Motion::Reduced());
        // SetIsOn calls the listener only on a change; this draws the icon when the stored value
        // equals the authored one.
        reducedMotion.ShowIcon(motion->isOn());
    }
    // Both entries are indexed below, so a shorter list has to stop here. The music switch is then
    // left unbound too.
    if (toggleData.size() <= kVibrationSwitch) {
        MDL::LogError(
            "UISettings.toggleData: needs two entries (0 sound, 1 vibration); the settings "
            "switches stay unbound");
        return;
    }
    pf::Toggle* sound = toggleData[kSoundSwitch].toggle.Get();
    pf::Toggle* vibration = toggleData[kVibrationSwitch].toggle.Get();
    if (sound)
        sound->onValueChanged.AddListener([self = pf::Ref<UISettings>(this)](bool on) {
            if (self) self->Sound(on);
        });
    if (vibration)
        vibration->onValueChanged.AddListener([self = pf::Ref<UISettings>(this)](bool on) {
            if (self) self->Vibrate(on);
        });
    pf::Toggle* musicSwitch = music.toggle.Get();
    if (musicSwitch)
        musicSwitch->onValueChanged.AddListener([self = pf::Ref<UISettings>(this)](bool on) {
            if (self) self->Music(on);
        });
    GameManager* gm = GameManager::Instance();
    if (gm == nullptr) return;
    if (sound) sound->SetIsOn(gm->Sound());
    if (vibration) vibration->SetIsOn(gm->Vibrate());
    if (musicSwitch) musicSwitch->SetIsOn(gm->BGM());
    // Switches that already stood at their stored value fired no listener, so all of them are
    // shown once here.
    EnableUI();
}

void UISettings::EnableUI() {
    const GameManager* gm = GameManager::Instance();
    if (gm == nullptr) return;
    if (kSoundSwitch < toggleData.size()) toggleData[kSoundSwitch].Show(gm->Sound());
    if (kVibrationSwitch < toggleData.size()) toggleData[kVibrationSwitch].Show(gm->Vibrate());
    music.Show(gm->BGM());
    reducedMotion.Show(Motion::Reduced());
}

void UISettings::Accept() {
    pf::Device::Vibrate(kVibrateMs);
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::ACCEPT);
    if (anim) anim->Play("Close");
    // The delay gives the "Close" animation half a second before the menu takes over.
    if (UIManager* ui = UIManager::Instance()) ui->UIState(UISTATE::MENU, kCloseSeconds);
}

void UISettings::Sound(bool active) {
    if (gameObject().activeInHierarchy()) Click();
    if (kSoundSwitch < toggleData.size()) toggleData[kSoundSwitch].ShowIcon(active);
    // The switch says "on" while the audio manager takes "mute", hence the negation.
    if (AudioManager* audio = AudioManager::Instance()) audio->MuteSound(!active);
}

void UISettings::Vibrate(bool active) {
    if (gameObject().activeInHierarchy()) Click();
    if (kVibrationSwitch < toggleData.size()) toggleData[kVibrationSwitch].ShowIcon(active);
    // Sound and Music hand their choice to the audio manager alone; this one writes the setting,
    // which EnableUI reads back, and the device flag itself.
    if (GameManager* gm = GameManager::Instance()) gm->SetVibrate(active);
    pf::Device::SetVibrationEnabled(active);
}

void UISettings::Music(bool active) {
    if (gameObject().activeInHierarchy()) Click();
    music.ShowIcon(active);
    if (AudioManager* audio = AudioManager::Instance()) audio->MuteBGM(!active);
}

void UISettings::ReducedMotion(bool active) {
    if (gameObject().activeInHierarchy()) Click();
    reducedMotion.ShowIcon(active);
    Motion::SetReduced(active);
}

void UISettings::DisableUI() {
    gameObject().SetActive(false);
}
