#pragma once
// The quit confirmation over the menu, opened by the back key there.
#include "platform/fields_fwd.h"
#include "platform/scene.h"

namespace pf {
class Animator;
class Button;
}  // namespace pf

class UILeave : public pf::Component {
public:
    UILeave() { moments = 0; }

    pf::Ref<pf::Animator> anim;  // the panel's animator, looked up on the first frame
    pf::Ref<pf::Button> cancel, confirm;

    // Decline click, vibration, "Close", and MENU after 0.33 s of real time.
    void Cancel();
    // Ends the application at once; everything stored is already saved.
    void Confirm();
    // Stops the panel's animator (an animation event may call it).
    void AnimationDone();

    void Start() override;
    // The opening animation plays whenever the panel shows.
    void OnEnable() override;

    static void Reflect(pf::TypeInfoBuilder<UILeave>& b);
};
