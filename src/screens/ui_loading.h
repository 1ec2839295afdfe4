#pragma once
// The loading screen shown while the game starts: a bar the start-up routine advances in fixed steps, an
// animated caption, and a closing animation after which the screen switches itself off.
#include "platform/fields_fwd.h"
#include "platform/scene.h"

namespace pf {
class Animator;
class Slider;
class Text;
}  // namespace pf

class UILoading : public pf::Component {
public:
    UILoading() { moments = 0; }

    pf::Ref<pf::Animator> anim;      // taken from this object on the first frame
    pf::Ref<pf::Text> loading;       // the caption
    pf::Ref<pf::Slider> loadingBar;  // the bar; set to 0 on the first frame (range 0..1 expected)
    float currValue = 0;             // accumulated progress
    bool isPercent = false;          // caption: "LOADING...45%" when true, cycling dots when false

    // Adds `value` to the progress and moves the bar, over 0.3 s of game time, to one step ahead of it.
    void AddLoadingBar(float value);
    // Plays "Close" and switches the screen off 0.67 s (game time) later.
    void FadeAnimation();
    // The caption routine, started on the first frame; runs while the screen is active.
    pf::Routine LoadingText();

    void Start() override;

    static void Reflect(pf::TypeInfoBuilder<UILoading>& b);

private:
    pf::Routine _FadeAnimation();
};
