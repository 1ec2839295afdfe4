#pragma once
// Window events to the engine's input service: keys, the mouse as the touch pointer, touches, and a gamepad.
//
// The gamepad: the left stick steers (the same axes as WASD), the d-pad holds the arrow keys, Back is
// Escape; South (A) presses the screen's focused button (session/focus.h), Start the settings and West (X) the
// switch in play, each as one touch at the button's centre, through the normal dispatch.
#include <cstdint>

#include "platform/input.h"

union SDL_Event;

namespace pf {
class Selectable;
}

namespace app {

class Window;

// The pf::Key of an SDL key code; Key::None for keys the game has no name for.
pf::Key KeyFromSdl(int32_t keycode);

class InputBridge {
public:
    // Feeds `event` to `input` when it is a key, mouse, touch or gamepad event; answers whether it was one.
    // Positions become drawable pixels with the origin bottom-left, as pf::InputState wants.
    bool Handle(const SDL_Event& event, const Window& window, pf::InputState& input);
    // Lifts every held key and the pointer: after a focus loss the window never hears their release.
    void ReleaseAll(pf::InputState& input);
    // Render pixels per drawable pixel, when the game draws at a lower resolution than the window's. (0, 1]
    void SetRenderScale(float scale) { renderScale_ = scale; }
    // Whether the game's debug keys (K, L, P, I: a level won, skins and a weapon for nothing) reach it. Off
    // by default, so a player's window never hands out cheats; scripts press keys past the bridge.
    void SetDebugKeys(bool on) { debugKeys_ = on; }
    static bool IsDebugKey(pf::Key key);

private:
    float renderScale_ = 1;
    bool debugKeys_ = false;
    bool mouseDown_ = false;
    bool fingerDown_ = false;
    int64_t finger_ = 0;  // the finger that is the pointer while fingerDown_
    bool held_[size_t(pf::Key::Count)] = {};
    int16_t stick_[2] = {0, 0};  // the left stick's raw x and y, y down as SDL reports it

    void PadStick(pf::InputState& input) const;
    void PadKey(pf::Key key, bool down, pf::InputState& input);
    bool PressAt(const pf::Selectable* widget, pf::InputState& input) const;
};

// The left stick's radial dead zone, as a share of full travel: a resting stick never creeps.
constexpr float kPadDeadZone = 0.25f;

}  // namespace app
