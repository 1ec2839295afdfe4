/*
 * Brings every screen in once at start-up, then moves between them along a single path. `UIState`
 * raises the input blocker and waits out a delay, then `SwitchState` shows and hides screens,
 * records the new state and lowers the blocker. The blocker thus doubles as the mark of a pending
 * change, which `StateTakingInput` and the back key in `Update` both read. The blocker is the last
 * screen `Preload` loads, so until then neither reports nor acts on anything. Transitions cover
 * the screen without touching the recorded state.
 */
#include "screens/ui_manager.h"

#include <string>

#include "base/const.h"
#include "base/mdl.h"
#include "characters/player_control.h"
#include "content/audio_manager.h"
#include "content/particle_manager.h"
#include "content/preloader.h"
#include "core/game_manager.h"
#include "platform/assert.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "screens/ui_choose_character.h"
#include "screens/ui_gameplay.h"
#include "screens/ui_leave.h"
#include "screens/ui_loading.h"
#include "screens/ui_lose.h"
#include "screens/ui_menu.h"
#include "screens/ui_settings.h"
#include "screens/ui_shop.h"
#include "screens/ui_transition.h"
#include "screens/ui_win.h"

namespace {
constexpr int kVibrateMs = 25;

// The screen of each state, in kStateKinds' order.
constexpr std::pair<UISTATE, pf::Ref<pf::GameObject> UIManager::*> kStateScreens[] = {
    {UISTATE::MENU, &UIManager::mainMenu},   {UISTATE::LEAVE, &UIManager::leave},
    {UISTATE::INGAME, &UIManager::gameplay}, {UISTATE::SETTINGS, &UIManager::settings},
    {UISTATE::WIN, &UIManager::win},         {UISTATE::LOSE, &UIManager::lose},
    {UISTATE::SHOP, &UIManager::shop},       {UISTATE::CHOOSECHARACTER, &UIManager::chooseCharacter},
};
static_assert(std::size(kStateScreens) == kStateKinds.size(), "every screen state has its screen");
// `ScreenOf` uses a state's numeric value as its row in `kStateScreens`, so a swapped pair of rows
// would show or test the wrong screen without any error at run time. Comparing row by row here
// turns that into a build failure.
constexpr bool StateScreensInOrder() {
    for (size_t i = 0; i < kStateKinds.size(); ++i)
        if (kStateScreens[i].first != kStateKinds[i].state) return false;
    return true;
}
static_assert(StateScreensInOrder(), "kStateScreens lists the states in kStateKinds' order");

// Reads the object's own active flag, not that of its parents, and counts an empty reference as
// not shown.
bool Shown(const pf::Ref<pf::GameObject>& go) {
    return go && go->activeSelf();
}
constexpr float kMenuDelay = 0.4f;

// Shows or hides a screen. Screens are complete content; a missing one is reported, never dereferenced.
void SetShown(const pf::Ref<pf::GameObject>& screen, bool shown, const char* field) {
    if (pf::GameObject* go = screen.Get()) {
        go->SetActive(shown);
        return;
    }
    // Only the missing screen is skipped: the rest of the switch still runs, so the state is
    // recorded and the blocker lowered.
    MDL::LogError(std::string("UIManager.") + field + " is empty: the screen was not loaded");
}

// The calm track plays on the menu and the result screens (the shop and the overlays open from the menu and
// keep it), one of the two lively ones in play.
void PlayMusic(BGM track) {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayBGM(track);
}

// A missing controller is passed over silently, unlike a missing screen, which `SetShown` logs.
template <class T>
void Enable(const pf::Ref<T>& controller) {
    if (T* c = controller.Get()) c->EnableUI();
}
}  // namespace

// --- start-up ----------------------------------------------------------------------------------------------

void UIManager::Start() {
    Init();
}

// Meant to run once: each call starts another loading routine and adds another listener, and two
// listeners would count one press as two taps.
void UIManager::Init() {
    StartCoroutine(Preload());
    if (tap)
        tap->onClick.AddListener([self = pf::Ref<UIManager>(this)] {
            if (self) self->Tap();
        });
}

// `field` names the member to fill, so one routine serves all the screens. `name` is taken by
// value so that the coroutine's frame owns it while the load is suspended.
pf::Routine UIManager::_LoadScreen(std::string name, pf::Ref<pf::GameObject> UIManager::*field, bool active) {
    co_await PreLoader::Load(
        std::string(Const::UI_PATH) + name,
        [self = pf::Ref<UIManager>(this), field](pf::Ref<pf::GameObject> go) {
            if (self) (*self).*field = go;
        },
        canvas, active);
}

pf::Routine UIManager::Preload() {
    // Step 0: the loading screen, placed in the scene or loaded first and shown at once.
    if (!loadingScreen)
        co_await _LoadScreen("Loading", &UIManager::loadingScreen, true);
    else
        loadingScreen->SetActive(true);
    // Step 1.
    uiLoading = PreLoader::Get<UILoading>(loadingScreen);
    // The amounts added in this routine come to 1: seven steps of 0.1 and one of 0.3. A new step
    // has to take its share from the others to keep that total.
    AddLoadingBar(0.1f);
    co_await _LoadScreen("MainMenu", &UIManager::mainMenu, false);
    // Step 2: drawn over what came before it (the menu, the tap button); the later screens go over it.
    if (loadingScreen) loadingScreen->transform().SetAsLastSibling();
    co_await _LoadScreen("Gameplay", &UIManager::gameplay, false);
    co_await _LoadScreen("Tutorial", &UIManager::tutorial, false);
    AddLoadingBar(0.1f);
    co_await _LoadScreen("Shop", &UIManager::shop, false);
    co_await _LoadScreen("Settings", &UIManager::settings, false);
    co_await _LoadScreen("Win", &UIManager::win, false);
    co_await _LoadScreen("Lose", &UIManager::lose, false);
    AddLoadingBar(0.1f);
    co_await _LoadScreen("Leave", &UIManager::leave, false);
    co_await _LoadScreen("ChooseCharacter", &UIManager::chooseCharacter, false);
    co_await _LoadScreen("Transition", &UIManager::transition, false);
    // Filling `raycast` is what turns input on: until then `RaycastTarget` does nothing, the back
    // key is ignored and `StateTakingInput` returns none. It is loaded hidden and first raised by
    // the `UIState` call at the end of this routine.
    co_await _LoadScreen("Raycast", &UIManager::raycast, false);
    // Step 12: the controllers.
    AddLoadingBar(0.1f);
    // The controllers are looked up only now because the lookups read the screen fields, which the
    // awaited loads above fill.
    uiMenu = PreLoader::Get<UIMenu>(mainMenu);
    uiGameplay = PreLoader::Get<UIGameplay>(gameplay);
    uiLeave = PreLoader::Get<UILeave>(leave);
    uiWin = PreLoader::Get<UIWin>(win);
    uiLose = PreLoader::Get<UILose>(lose);
    AddLoadingBar(0.1f);
    uiShop = PreLoader::Get<UIShop>(shop);
    uiSettings = PreLoader::Get<UISettings>(settings);
    uiTransition = PreLoader::Get<UITransition>(transition);
    uiChooseCharacter = PreLoader::Get<UIChooseCharacter>(chooseCharacter);
    AddLoadingBar(0.1f);
    // Gives up control here so that the 0.3 added next does not follow the 0.1 before it in the
    // same go.
    co_await pf::WaitForFixedUpdate{};
    // Step 13.
    AddLoadingBar(0.3f);
    co_await pf::WaitForFixedUpdate{};
    // Steps 14 and 15: sounds, then the board (stage, scenery, characters, first level reload).
    if (AudioManager* audio = AudioManager::Instance()) co_await audio->Preload();
    if (GameManager* gm = GameManager::Instance()) co_await gm->Preload();
    // Step 16.
    if (uiSettings) uiSettings->Init();
    // Awaited, so the menu is not requested until the shop has finished its own set-up.
    if (uiShop) co_await uiShop->Init();
    // Step 17.
    AddLoadingBar(0.1f);
    // Longer than the bar's 0.3 s move, so the last step can be seen to finish before the screen
    // closes.
    co_await pf::WaitForSeconds{1};
    // Step 18.
    if (uiLoading) uiLoading->FadeAnimation();
    // The menu is due 0.4 s after the closing starts, while the loading screen switches itself off
    // only after 0.67 s. At normal game speed it is therefore the MENU switch that hides it.
    UIState(UISTATE::MENU, kMenuDelay);
    co_await pf::WaitForSeconds{kMenuDelay};
}

void UIManager::AddLoadingBar(float amount) {
    if (uiLoading) uiLoading->AddLoadingBar(amount);
}

// --- state machine -----------------------------------------------------------------------------------------

void UIManager::UIState(UISTATE state, float duration) {
    // Raised before the delay starts, even for a delay of 0, so no press reaches the old screen in
    // the meantime. `SwitchState` lowers it again.
    RaycastTarget(true);
    // The pending change: the state and the manager, checked when the delay is over.
    Chronos::WaitOnRealtimeSecond(
        [self = pf::Ref<UIManager>(this), state] {
            if (self) self->SwitchState(state);
        },
        duration);
}

// Two kinds of nothing are kept apart: a null pointer means the state needs no screen, as in play
// with the HUD turned off, while a pointer to an empty reference means its screen is absent.
// `StateTakingInput` accepts the first and refuses the second.
const pf::Ref<pf::GameObject>* UIManager::ScreenOf(UISTATE state) const {
    const size_t i = size_t(state);
    PF_ASSERT(i < kStateKinds.size(), "a UISTATE of kStateKinds");
    if (state == UISTATE::INGAME) {
        const GameManager* gm = GameManager::Existing();
        if (gm && gm->disableUIGameplay) return nullptr;
    }
    return &(this->*kStateScreens[i].second);
}

std::optional<UISTATE> UIManager::StateTakingInput() const {
    // The blocker has to be tested because `currState` still holds the old state during a delay.
    // After `UIState(INGAME, 0.5)` on the menu, this returns none for half a second, then INGAME,
    // never MENU.
    if (!raycast || raycast->activeInHierarchy()) return std::nullopt;
    // The loading and transition screens cover everything and take every press, like the blocker.
    if (Shown(loadingScreen) || Shown(transition)) return std::nullopt;
    const pf::Ref<pf::GameObject>* screen = ScreenOf(currState);
    if (screen && !Shown(*screen)) return std::nullopt;
    return currState;
}

// A case changes only the screens it lists, and the others stay as they were. That is how LEAVE
// and SETTINGS open over a menu that remains visible.
void UIManager::SwitchState(UISTATE state) {
    GameManager* gm = GameManager::Instance();
    switch (state) {
        case UISTATE::MENU:
            Enable(uiMenu);
            SetShown(loadingScreen, false, "loadingScreen");
            SetShown(leave, false, "leave");
            SetShown(mainMenu, true, "mainMenu");
            SetShown(gameplay, false, "gameplay");
            SetShown(shop, false, "shop");
            SetShown(settings, false, "settings");
            SetShown(win, false, "win");
            SetShown(lose, false, "lose");
            if (tap) tap->gameObject().SetActive(false);
            PlayMusic(BGM::MENU);
            break;
        case UISTATE::LEAVE:
            SetShown(leave, true, "leave");
            break;
        case UISTATE::INGAME:
            Enable(uiGameplay);
            // Play may have slowed or stopped game time, and this puts it back to normal. The
            // delay in `UIState` runs on real time, so the switch arrives even at a time scale of
            // 0.
            pf::Time::SetTimeScale(1);
            SetShown(win, false, "win");
            SetShown(lose, false, "lose");
            SetShown(mainMenu, false, "mainMenu");
            // Mirrors the test in `ScreenOf`: if the two disagreed, `StateTakingInput` could wait
            // for a HUD that is never shown.
            if (gm == nullptr || !gm->disableUIGameplay) SetShown(gameplay, true, "gameplay");
            SetShown(shop, false, "shop");
            SetShown(chooseCharacter, false, "chooseCharacter");
            if (tap) tap->gameObject().SetActive(false);
            PlayMusic(AudioManager::LevelTrack(gm ? gm->Level() : 1));
            break;
        case UISTATE::SETTINGS:
            Enable(uiSettings);
            SetShown(settings, true, "settings");
            break;
        case UISTATE::WIN:
            // The celebration ends as the win screen shows, however the level was won.
            if (ParticleManager* effects = ParticleManager::Existing()) effects->EndParticle("Confetti");
            Enable(uiWin);
            pf::Time::SetTimeScale(1);
            SetShown(gameplay, false, "gameplay");
            SetShown(win, true, "win");
            SetShown(lose, false, "lose");
            PlayMusic(BGM::MENU);
            break;
        case UISTATE::LOSE:
            // The lose screen is shown first; its EnableUI runs on the visible screen.
            SetShown(lose, true, "lose");
            Enable(uiLose);
            pf::Time::SetTimeScale(1);
            SetShown(gameplay, false, "gameplay");
            SetShown(win, false, "win");
            PlayMusic(BGM::MENU);
            break;
        case UISTATE::SHOP:
            Enable(uiShop);
            SetShown(shop, true, "shop");
            SetShown(mainMenu, false, "mainMenu");
            break;
        case UISTATE::CHOOSECHARACTER:
            Enable(uiChooseCharacter);
            pf::Time::SetTimeScale(1);
            SetShown(win, false, "win");
            SetShown(lose, false, "lose");
            SetShown(mainMenu, false, "mainMenu");
            SetShown(shop, false, "shop");
            SetShown(chooseCharacter, true, "chooseCharacter");
            break;
    }
    // Recorded after the screens have changed, so code run by an `EnableUI` above still sees the
    // state being left. The blocker goes last, when the new state is complete.
    currState = state;
    RaycastTarget(false);
}

void UIManager::RaycastTarget(bool act) {
    if (raycast) raycast->SetActive(act);
}

// --- transitions -------------------------------------------------------------------------------------------

void UIManager::StartTransition(float delay, bool loadStage) {
    // `currState` and the blocker are left alone here. While the transition screen is active, that
    // alone makes `StateTakingInput` return none and `Update` hold back a back press.
    SetShown(transition, true, "transition");
    if (uiTransition) uiTransition->StartTransition(loadStage, delay);
}

void UIManager::StartTransitionPlay() {
    SetShown(transition, true, "transition");
    if (uiTransition) uiTransition->StartTransitionPlay();
}

void UIManager::StartTransitionChooseCharacter() {
    SetShown(transition, true, "transition");
    if (uiTransition) uiTransition->StartTransitionChooseCharacter();
}

// --- input -------------------------------------------------------------------------------------------------

void UIManager::Update() {
    // The back key: only once the blocker exists, and never while a change is pending. A press while a
    // transition covers the screen waits for it to open again, so it acts on the screen it led to (the
    // state machine still says the one it left).
    pf::GameObject* blocker = raycast.Get();
    // Key-down lasts a single frame, so the press is kept in a flag until the transition is gone.
    // Several presses during one transition count as one.
    if (pf::Input::GetKeyDown(pf::Key::Escape) && blocker != nullptr) backPending_ = true;
    if (!backPending_ || (transition && transition->activeInHierarchy())) return;
    // Cleared before the blocker is tested, so a press made during a pending change is dropped
    // rather than replayed on the next screen.
    backPending_ = false;
    if (blocker == nullptr || blocker->activeInHierarchy()) return;
    switch (currState) {
        case UISTATE::MENU:
            pf::Device::Vibrate(kVibrateMs);
            UIState(UISTATE::LEAVE, 0);
            break;
        case UISTATE::LEAVE:
            if (uiLeave) uiLeave->Cancel();
            break;
        case UISTATE::SETTINGS:
            if (uiSettings) uiSettings->Accept();
            break;
        // In play, in the shop, on the result screens and in the character choice, the press is
        // used up with no effect.
        default:
            break;
    }
}

void UIManager::Tap() {
    GameManager* gm = GameManager::Instance();
    if (gm == nullptr) return;
    // `Grab` decides what the tap was worth, and this only gives the feedback. The tap that frees
    // the character removes the button and does not vibrate; a counted one vibrates and leaves the
    // button up for the next.
    switch (gm->grab.Tap()) {
        case Grab::TapResult::Escaped:
            if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::TAP);
            if (tap) tap->gameObject().SetActive(false);
            break;
        case Grab::TapResult::Counted:
            if (AudioManager* audio = AudioManager::Instance()) audio->PlaySFX(SFX::TAP);
            pf::Device::Vibrate(kVibrateMs);
            break;
        case Grab::TapResult::Ignored:
            break;
    }
}

// Only ever shows the tutorial: passing false changes nothing.
void UIManager::SetActiveTutorial(bool act) {
    if (act) SetShown(tutorial, true, "tutorial");
}
