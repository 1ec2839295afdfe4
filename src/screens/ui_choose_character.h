#pragma once
// The character choice: a tap on the boy's or the girl's figure in the choice scenery picks who the joystick
// steers (the chosen one steps to the front), and play starts the level through a transition.
#include "platform/fields_fwd.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace pf {
class Button;
}

class UIChooseCharacter : public pf::Component {
public:
    UIChooseCharacter() { moments = kUpdate; }

    pf::Ref<pf::Button> play;
    // World places in the choice scenery; fixed, not authored.
    const pf::Vec3 femalePos{76.5f, 0, -5.85f};     // the girl when not chosen
    const pf::Vec3 malePos{78.5f, 0, -5.85f};       // the boy when not chosen
    const pf::Vec3 frontPos{77.3334f, 0, -3.847f};  // the chosen one

    // On entering CHOOSECHARACTER: the choice scenery shows, its figures pose, its obstacles follow the level.
    void EnableUI();
    // Click, then the transition into the level.
    void Play();

    void Start() override;
    // Tap selection: a press casts a ray from the choice camera; the figure hit becomes the choice.
    void Update() override;

    static void Reflect(pf::TypeInfoBuilder<UIChooseCharacter>& b);
};
