/*
 * Runs each screen change as one coroutine: Close shrinks the background over the old screen and
 * waits, the routine then switches the UI state and does any scene work out of sight, and
 * FadeLogoOut and GrowBack uncover the result. The state change goes through UIManager and the
 * level or player work through GameManager; when either is absent its step is skipped and the
 * overlay still opens. GrowBack comes last because its completion deactivates the object that the
 * routines run on.
 */
#include "screens/ui_transition.h"

#include "core/game_manager.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/main_menu.h"
#include "screens/ui_manager.h"

namespace {
constexpr float kOpenScale = 6;
constexpr float kClosedScale = 0.7f;
constexpr float kScaleSeconds = 0.3f;
constexpr float kLogoInSeconds = 0.2f;
constexpr float kLogoOutSeconds = 0.3f;
constexpr float kReloadCloseWait = 0.3f;
constexpr float kCloseWait = 0.5f;
constexpr float kOpenPause = 0.1f;
const pf::Vec3 kLogoPunch{0.4f, 0.4f, 0.4f};

void SwitchTo(UISTATE state) {
    if (UIManager* ui = UIManager::Instance()) ui->UIState(state, 0);
}

void ShowLogo(pf::Ref<pf::Image> logo) {
    pf::Image* image = logo.Get();
    if (image == nullptr) return;
    pf::DOFade(*image, 1, kLogoInSeconds).SetUpdate(true);
    pf::Tweens::DOPunchScale(image->transform(), kLogoPunch, kLogoInSeconds, 10, 1).SetUpdate(true);
}
}  // namespace

// --- entry points ------------------------------------------------------------------------------------------

void UITransition::StartTransition(bool retry, float delay) {
    StartCoroutine(_StartTransition(delay, retry));
}
void UITransition::StartTransitionPlay() {
    StartCoroutine(_StartTransitionPlay());
}
void UITransition::StartTransitionChooseCharacter() {
    StartCoroutine(_StartTransitionChooseCharacter());
}
void UITransition::StartTransitionTreasure(UISTATE state) {
    StartCoroutine(_StartTransitionTreasure(state));
}
void UITransition::StartTransition(UISTATE state) {
    StartCoroutine(_StartTransition(state));
}

// --- the two phases ----------------------------------------------------------------------------------------

pf::Routine UITransition::Close(float wait) {
    if (pf::Image* bg = background.Get()) {
        pf::Transform& t = bg->transform();
        // Only the background's tween goes: an older transition's final step, which hangs on it, never runs.
        pf::Tweens::Kill(t);
        // Starts from full size again, since the transition just cut off may have left the scale
        // partway.
        t.SetLocalScale(pf::Vec3(kOpenScale));
        pf::Tweens::DOScale(t, kClosedScale, kScaleSeconds).SetUpdate(true).OnComplete([logoRef = logo] {
            ShowLogo(logoRef);
        });
    }
    // The wait counts from the start of the shrink, not from its end. With 0.5 s the shrink takes
    // 0.3 s and the logo's 0.2 s fade just fits; with 0.3 s the routine goes on while the logo is
    // still coming in.
    co_await pf::WaitForSecondsRealtime{wait};
}

void UITransition::FadeLogoOut() {
    if (pf::Image* image = logo.Get()) pf::DOFade(*image, 0, kLogoOutSeconds).SetUpdate(true);
}

void UITransition::GrowBack(bool markPlaying) {
    pf::Image* bg = background.Get();
    // Without a background there is no tween whose completion could switch the overlay off, so it
    // goes off at once.
    if (bg == nullptr) {
        gameObject().SetActive(false);
        return;
    }
    pf::Tweens::DOScale(bg->transform(), kOpenScale, kScaleSeconds)
        .SetUpdate(true)
        .OnComplete([self = pf::Ref<UITransition>(this), markPlaying] {
            // The overlay may be gone by the time the tween ends, so it is reached through a
            // reference that is tested first.
            if (self) self->gameObject().SetActive(false);
            if (markPlaying)
                if (GameManager* gm = GameManager::Instance()) gm->SetIsGameplay(true);
        });
}

void UITransition::Open() {
    FadeLogoOut();
    GrowBack(false);
}

// --- routines ----------------------------------------------------------------------------------------------

pf::Routine UITransition::_StartTransition(float delay, bool retry) {
    co_await pf::WaitForSecondsRealtime{delay};
    co_await Close(kReloadCloseWait);
    // Awaited, so the state changes only after LoadLevel has finished.
    if (GameManager* gm = GameManager::Instance()) co_await gm->LoadLevel();
    SwitchTo(retry ? UISTATE::INGAME : UISTATE::MENU);
    co_await pf::WaitForSecondsRealtime{kOpenPause};
    FadeLogoOut();
    // Gives the logo a 0.1 s head start: its fade ends 0.3 s after it began, the background's
    // growth 0.4 s after.
    co_await pf::WaitForSecondsRealtime{kOpenPause};
    GrowBack(retry);
}

pf::Routine UITransition::_StartTransition(UISTATE /*state*/) {
    co_await Close(kReloadCloseWait);
    if (GameManager* gm = GameManager::Instance()) co_await gm->LoadLevel();
    SwitchTo(UISTATE::INGAME);
    co_await pf::WaitForSecondsRealtime{kOpenPause};
    Open();
}

pf::Routine UITransition::_StartTransitionPlay() {
    co_await Close(kCloseWait);
    SwitchTo(UISTATE::INGAME);
    if (GameManager* gm = GameManager::Instance()) {
        if (gm->chooseCharacter) gm->chooseCharacter->gameObject().SetActive(false);
        gm->SetupPlayer();
        if (gm->mainMenu) gm->mainMenu->gameObject().SetActive(false);
        gm->ZoomOutCamera(0, nullptr);
    }
    Open();
}

pf::Routine UITransition::_StartTransitionChooseCharacter() {
    co_await Close(kCloseWait);
    SwitchTo(UISTATE::CHOOSECHARACTER);
    if (GameManager* gm = GameManager::Instance()) {
        if (gm->mainMenu) gm->mainMenu->gameObject().SetActive(false);
        gm->ZoomOutCamera(0, nullptr);
    }
    Open();
}

pf::Routine UITransition::_StartTransitionTreasure(UISTATE state) {
    co_await Close(kCloseWait);
    SwitchTo(state);
    Open();
}
