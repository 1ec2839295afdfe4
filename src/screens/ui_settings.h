#pragma once
// The settings overlay over the menu: the sound-effect, vibration and music switches and the accept button.
// Its vibration switch is the one that turns every screen's 25 ms vibration on or off.
#include <vector>

#include "platform/fields_fwd.h"
#include "platform/scene.h"
#include "screens/toggle_data.h"

namespace pf {
class Animator;
class Button;
}  // namespace pf

class UISettings : public pf::Component {
public:
    UISettings() { moments = 0; }

    pf::Ref<pf::Animator> anim;  // the panel's animator; looked up on the panel by Init when not set
    pf::Ref<pf::Button> accept;
    std::vector<ToggleData> toggleData;  // 0: sound effects, 1: vibration
    ToggleData music;                    // the music switch, persisted as BGM
    ToggleData reducedMotion;  // "REDUCED MOTION": on stops the camera's shakes and the grab's swoop

    // Once, at start-up: listeners, then both switches set to the stored values. The panel is inactive
    // then, so only a stored value that differs from the switch's authored state fires its listener,
    // silently.
    void Init();
    // On entering SETTINGS: every switch shows its stored value (the menu's speaker may have changed the
    // sound), silently.
    void EnableUI();
    // Click, vibration, "Close", and MENU after 0.5 s of real time (input blocked meanwhile).
    void Accept();
    // Switch 0: icon, sound effects muted when off, stored. Clicks (sound and vibration) while shown.
    void Sound(bool active);
    // Switch 1: icon, stored, device vibration enabled or not. The click's pulse comes before the switch
    // takes effect: turning vibration off still gives one last pulse, turning it on gives none.
    void Vibrate(bool active);
    // The music switch: icon, music muted when off, stored as BGM. Clicks while shown.
    void Music(bool active);
    // The reduced-motion switch: icon, stored under its own key. Clicks while shown.
    void ReducedMotion(bool active);
    void DisableUI();

    static void Reflect(pf::TypeInfoBuilder<UISettings>& b);
};
