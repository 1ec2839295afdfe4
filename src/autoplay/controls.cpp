/*
 * Passes stick and pointer calls on to the input service, clearing the axis override only when
 * this object had set one, so repeated releases do nothing.
 */
#include "autoplay/controls.h"

#include "platform/input.h"

namespace autoplay {

void InputControls::Stick(float x, float z) {
    if (x == 0 && z == 0) {
        if (stickHeld_) input_.ClearAxisOverride();
        stickHeld_ = false;
        return;
    }
    input_.SetAxisOverride(x, z);
    stickHeld_ = true;
}

void InputControls::PointerDown(pf::Vec2 at) {
    input_.PointerDown(at.x, at.y);
}

void InputControls::PointerUp(pf::Vec2 at) {
    input_.PointerUp(at.x, at.y);
}

}  // namespace autoplay
