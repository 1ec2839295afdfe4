#pragma once
// The main menu: the player's money, and the play, settings, shop and sound buttons. Play leads through a
// transition to the character choice.
#include <vector>

#include "platform/fields_fwd.h"
#include "platform/scene.h"
#include "screens/toggle_data.h"

namespace pf {
class Button;
class Text;
}  // namespace pf

class UIMenu : public pf::Component {
public:
    UIMenu() { moments = 0; }

    pf::Ref<pf::Text> money;
    pf::Ref<pf::Text> level;  // "LEVEL " and the level about to be played; optional
    pf::Ref<pf::Text> round;  // "ROUND " and its round, from the second round on; optional
    pf::Ref<pf::Button> settings, play, shop;
    std::vector<ToggleData> toggleData;  // 0: the sound switch (the only one used)

    // On entering MENU: the money label shows the stored money, the level label the next level, the sound
    // switch the stored setting (silently).
    void EnableUI();
    // Click, then the transition to the character choice.
    void Play();
    // Click, then SETTINGS at once.
    void Setting();
    // Click, then SHOP at once.
    void Shop();
    // The sound switch: a click first while the menu shows (silent while hidden), then the icon, then the
    // sound effects muted or unmuted and the choice stored.
    void Sound(bool active);

    // Listeners, then the sound switch set to the stored choice (its listener hears only a change).
    void Start() override;

    static void Reflect(pf::TypeInfoBuilder<UIMenu>& b);

private:
    bool started_ = false;  // Start has applied the stored sound setting; later entries only show it
};
