#pragma once
// The full-screen overlay that hides a change of screen: the background shrinks from 6 to 0.7, the logo
// fades in with a punch, the change is made behind it, then the logo fades out, the background grows back
// to 6 and the overlay switches itself off. Every wait and tween runs on real time, so slow motion does not
// slow a transition; only the level reload inside StartTransition waits a physics step.
//
// The entry points only start their routine here: the caller makes the overlay active first (UIManager
// does). Routines do not run on an inactive object.
#include "base/enums.h"
#include "platform/fields_fwd.h"
#include "platform/scene.h"

namespace pf {
class Image;
}

class UITransition : public pf::Component {
public:
    UITransition() { moments = 0; }

    pf::Ref<pf::Image> background;  // only its scale is animated
    pf::Ref<pf::Image> logo;        // the template starts it at alpha 0; left at 0 after each transition

    // Reloads the level behind the overlay, then INGAME when `retry`, else MENU; with `retry` the play is
    // marked running once the overlay has opened. [delay: real seconds before closing]
    void StartTransition(bool retry, float delay);
    // CHOOSECHARACTER -> INGAME: switches state, hides both sceneries, sets up the steered character.
    void StartTransitionPlay();
    // MENU -> CHOOSECHARACTER: switches state and hides the menu scenery.
    void StartTransitionChooseCharacter();
    // Switches to `state` without reloading the level.
    void StartTransitionTreasure(UISTATE state);
    // Reloads the level and switches to INGAME, whatever `state` says.
    void StartTransition(UISTATE state);

    pf::Routine _StartTransition(float delay, bool retry);
    pf::Routine _StartTransitionPlay();
    pf::Routine _StartTransitionChooseCharacter();
    pf::Routine _StartTransitionTreasure(UISTATE state);
    pf::Routine _StartTransition(UISTATE state);

    static void Reflect(pf::TypeInfoBuilder<UITransition>& b);

private:
    // Background 6 -> 0.7 over 0.3 s, then the logo fades in and punches; then waits `wait` real seconds.
    pf::Routine Close(float wait);
    // Opening: the logo fades out over 0.3 s and the background grows back to 6 over 0.3 s, both at once.
    void Open();
    void FadeLogoOut();
    // At the end the overlay switches off, and with `markPlaying` the play is marked running.
    void GrowBack(bool markPlaying);
};
