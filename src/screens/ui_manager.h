#pragma once
// The screen state machine: which screen is shown, the input blocker while a change is pending, the
// back key, the screen transitions and the taps of a tap escape. Its start-up routine loads the screens.
#include <optional>
#include <string>

#include "base/enums.h"
#include "base/singleton.h"
#include "platform/fields_fwd.h"

namespace pf {
class Button;
}
class UILoading;
class UIMenu;
class UIGameplay;
class UILeave;
class UIWin;
class UILose;
class UITransition;
class UISettings;
class UIShop;
class UIChooseCharacter;

class UIManager : public SingletonBehaviour<UIManager> {
public:
    UIManager() { moments = kUpdate; }

    // Scene-assigned.
    pf::Ref<pf::Transform> canvas;
    pf::Ref<pf::Button> tap;
    // Filled by the start-up routine (the loading screen may be scene-assigned).
    pf::Ref<pf::GameObject> loadingScreen, mainMenu, gameplay, tutorial, shop, settings, win, lose, leave,
        chooseCharacter, transition, raycast;
    pf::Ref<UILoading> uiLoading;
    pf::Ref<UIMenu> uiMenu;
    pf::Ref<UIGameplay> uiGameplay;
    pf::Ref<UILeave> uiLeave;
    pf::Ref<UIWin> uiWin;
    pf::Ref<UILose> uiLose;
    pf::Ref<UITransition> uiTransition;
    pf::Ref<UISettings> uiSettings;
    pf::Ref<UIShop> uiShop;
    pf::Ref<UIChooseCharacter> uiChooseCharacter;
    UISTATE currState = UISTATE::MENU;

    // The screen state `state` shows (kStateKinds' states; INGAME's is the HUD, none while the scene turns
    // the HUD off).
    const pf::Ref<pf::GameObject>* ScreenOf(UISTATE state) const;
    // The state that is up and takes presses: recorded, its screen shown, and neither the blocker nor the
    // loading or transition screen over it; none while any of them is (the runner's `until STATE`, the
    // autoplay's view).
    std::optional<UISTATE> StateTakingInput() const;

    void UIState(UISTATE state, float duration);
    void RaycastTarget(bool act);
    void StartTransition(float delay, bool loadStage);
    void StartTransitionPlay();
    void StartTransitionChooseCharacter();
    void Tap();
    void SetActiveTutorial(bool act);

    void Init();
    pf::Routine Preload();

    void Start() override;
    void Update() override;

    static void Reflect(pf::TypeInfoBuilder<UIManager>& b);

private:
    // Runs the switch of a pending change: shows and hides the screens of `state`, records it, lifts the
    // blocker.
    void SwitchState(UISTATE state);
    // Loads the screen template `name` under `canvas` into `field`, active or not, and waits for it.
    pf::Routine _LoadScreen(std::string name, pf::Ref<pf::GameObject> UIManager::*field, bool active);
    void AddLoadingBar(float amount);

    bool backPending_ = false;  // the back key went down during a transition
};
