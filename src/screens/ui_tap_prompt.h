#pragma once
// The tap prompt's countdown ring and its count of taps ("3 / 7"), kept up from the tap window that
// GameManager counts down: the ring is full when the window opens and empty when it closes.
#include "characters/grab.h"
#include "platform/scene.h"

namespace pf {
class Image;
class Text;
template <class T>
class TypeInfoBuilder;
}  // namespace pf

// Sits on the tap prompt button.
class UITapPrompt : public pf::Component {
public:
    // After the frame's tap countdown (GameManager's Update) and taps, so the ring shows this frame's state.
    UITapPrompt() { moments = kLateUpdate; }

    static constexpr int kTapsToFree = Grab::kTaps;
    static constexpr float kWindowFrames = Grab::kWindowFrames;

    pf::Ref<pf::Image> ring;  // authored: a radial fill
    pf::Ref<pf::Text> count;  // authored

    // The ring's share for a window with `framesLeft` of its frames to go: [0, 1].
    static float FillFor(float framesLeft);

    void LateUpdate() override;
    static void Reflect(pf::TypeInfoBuilder<UITapPrompt>& b);

private:
    int shownTaps_ = -1;  // the count the label holds, so the text is only rewritten on a tap
};
