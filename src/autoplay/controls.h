#pragma once
// The only way the autoplay player acts on the game: the inputs a person has. Everything it does goes
// through one of these calls, so a recording implementation shows that nothing else is touched.
#include "platform/math.h"

namespace pf {
class InputState;
}

namespace autoplay {

class Controls {
public:
    virtual ~Controls() = default;
    // Holds the joystick at these axes ("Horizontal", "Vertical"), each in [-1, 1]; (0, 0) lets go.
    virtual void Stick(float x, float z) = 0;
    // The primary pointer touches down / lifts at a screen pixel (origin bottom-left).
    virtual void PointerDown(pf::Vec2 at) = 0;
    virtual void PointerUp(pf::Vec2 at) = 0;
};

// Feeds the engine's input service, as the runner's `stick` and `click` commands do: the stick through the
// axes a script holds (the path the keyboard and the on-screen stick share), presses through the normal
// pointer dispatch. The service must outlive this object.
class InputControls final : public Controls {
public:
    explicit InputControls(pf::InputState& input) : input_(input) {}
    void Stick(float x, float z) override;
    void PointerDown(pf::Vec2 at) override;
    void PointerUp(pf::Vec2 at) override;

private:
    pf::InputState& input_;
    bool stickHeld_ = false;
};

}  // namespace autoplay
