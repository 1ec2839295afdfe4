/*
 * Turns SDL events into calls on pf::InputState and remembers what it has pressed, so that it can
 * be lifted again. Handle sorts events by type: keys pass through KeyFromSdl, mouse and touch
 * positions are converted to render pixels, and gamepad input goes through PadKey, PadStick or
 * PressAt. Mouse, finger and pad buttons share one pointer, guarded by mouseDown_ and fingerDown_,
 * while keyboard and d-pad share held_. ReleaseAll uses the same state to lift whatever is still
 * down.
 */
#include "app/window/input_bridge.h"

#include <SDL2/SDL.h>

#include <cmath>

#include "app/window/window.h"
#include "session/focus.h"

namespace app {

// Letters, digits and function keys map by offset, so pf::Key must keep each of those runs
// consecutive and in order: SDLK_c is 2 past SDLK_a and becomes Key::A + 2.
pf::Key KeyFromSdl(int32_t k) {
    using pf::Key;
    if (k >= SDLK_a && k <= SDLK_z) return Key(int(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return Key(int(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return Key(int(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:  // a phone's back button, as SDL reports it
            return Key::Escape;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_UP:
            return Key::UpArrow;
        case SDLK_DOWN:
            return Key::DownArrow;
        case SDLK_LEFT:
            return Key::LeftArrow;
        case SDLK_RIGHT:
            return Key::RightArrow;
        default:
            return Key::None;
    }
}

bool InputBridge::IsDebugKey(pf::Key key) {
    return key == pf::Key::K || key == pf::Key::L || key == pf::Key::P || key == pf::Key::I;
}

bool InputBridge::Handle(const SDL_Event& e, const Window& window, pf::InputState& input) {
    const float scale = window.pixelScale();
    const float pixelHeight = float(window.pixelHeight());
    const float r = renderScale_;
    // Window coordinates run down from the top in screen units; the game's run up from the bottom in pixels
    // of its render resolution.
    auto fromWindow = [&](int x, int y) {
        // With scale 2, pixelHeight 1920 and r 0.5, a click at y 100 becomes (1920 - 200) * 0.5 =
        // 860 from the bottom.
        return pf::Vec2(float(x) * scale * r, (pixelHeight - float(y) * scale) * r);
    };
    // SDL gives touch positions as fractions of the window, so they are multiplied by the drawable
    // size and need no pixel scale.
    auto fromTouch = [&](float x, float y) {
        return pf::Vec2(x * float(window.pixelWidth()) * r, (1.f - y) * pixelHeight * r);
    };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const pf::Key key = KeyFromSdl(e.key.keysym.sym);
            if (key == pf::Key::None) return true;
            // A withheld key still counts as handled, so the caller cannot tell it from one that
            // was delivered.
            if (!debugKeys_ && IsDebugKey(key)) return true;
            const bool down = e.type == SDL_KEYDOWN;
            // Auto-repeat sends further SDL_KEYDOWN events while a key is held; counting them as
            // presses would fire the key again and again.
            if (down && !e.key.repeat) input.PressKey(key);
            input.SetKeyHeld(key, down);
            // ReleaseAll and PadKey read this record, so it must change together with SetKeyHeld.
            held_[size_t(key)] = down;
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL copies touches into mouse events; the touch events themselves are the ones to use.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
            const pf::Vec2 p = fromWindow(e.button.x, e.button.y);
            // A press is taken only when no finger owns the pointer, and a release only when its
            // press was taken, so the mouse's downs and ups stay paired.
            if (e.type == SDL_MOUSEBUTTONDOWN && !fingerDown_) {
                mouseDown_ = true;
                input.PointerDown(p.x, p.y);
            } else if (e.type == SDL_MOUSEBUTTONUP && mouseDown_) {
                mouseDown_ = false;
                input.PointerUp(p.x, p.y);
            }
            return true;
        }
        case SDL_MOUSEMOTION: {
            // Movement is passed on with the button up as well as down.
            if (e.motion.which == SDL_TOUCH_MOUSEID || fingerDown_) return true;
            const pf::Vec2 p = fromWindow(e.motion.x, e.motion.y);
            input.PointerMove(p.x, p.y);
            return true;
        }
        case SDL_FINGERDOWN: {
            // One pointer: the first finger down, until it lifts; later fingers are not followed.
            if (fingerDown_ || mouseDown_) return true;
            fingerDown_ = true;
            finger_ = e.tfinger.fingerId;
            const pf::Vec2 p = fromTouch(e.tfinger.x, e.tfinger.y);
            input.PointerDown(p.x, p.y);
            return true;
        }
        case SDL_FINGERMOTION: {
            // Without the id test a second finger would drag the pointer away from the first.
            if (!fingerDown_ || e.tfinger.fingerId != finger_) return true;
            const pf::Vec2 p = fromTouch(e.tfinger.x, e.tfinger.y);
            input.PointerMove(p.x, p.y);
            return true;
        }
        case SDL_FINGERUP: {
            if (!fingerDown_ || e.tfinger.fingerId != finger_) return true;
            fingerDown_ = false;
            const pf::Vec2 p = fromTouch(e.tfinger.x, e.tfinger.y);
            input.PointerUp(p.x, p.y);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION:
            // An event carries one axis only, so both values are kept and the whole vector is sent
            // again.
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick_[0] = e.caxis.value;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stick_[1] = e.caxis.value;
            PadStick(input);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_DPAD_UP:
                    PadKey(pf::Key::UpArrow, down, input);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                    PadKey(pf::Key::DownArrow, down, input);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                    PadKey(pf::Key::LeftArrow, down, input);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                    PadKey(pf::Key::RightArrow, down, input);
                    break;
                case SDL_CONTROLLER_BUTTON_BACK:
                    PadKey(pf::Key::Escape, down, input);
                    break;
                case SDL_CONTROLLER_BUTTON_A:
                    // PressAt sends the full touch, down and up, so the button's release has
                    // nothing left to do.
                    if (down) PressAt(sim::FocusedWidget(), input);
                    break;
                case SDL_CONTROLLER_BUTTON_START:
                    if (down) PressAt(sim::StartWidget(), input);
                    break;
                case SDL_CONTROLLER_BUTTON_X:
                    if (down) PressAt(sim::SwitchWidget(), input);
                    break;
                default:
                    break;
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            // A pad pulled out mid-move would otherwise keep steering.
            stick_[0] = stick_[1] = 0;
            PadStick(input);
            return true;
        default:
            return false;
    }
}

void InputBridge::PadStick(pf::InputState& input) const {
    // SDL's y runs down; the game's "Vertical" up. Full travel is 32767 one way and 32768 the other.
    pf::Vec2 v(std::max(-1.f, float(stick_[0]) / 32767.f), std::max(-1.f, -float(stick_[1]) / 32767.f));
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length <= kPadDeadZone) {
        v = pf::Vec2(0, 0);
    } else {
        // Past the dead zone the travel is stretched back to the full range, so steering starts gently.
        const float scaled = std::min(1.f, (length - kPadDeadZone) / (1 - kPadDeadZone));
        // Scaling by scaled / length keeps the direction. A stick at x 0.625 gives (0.625 - 0.25)
        // / 0.75 = 0.5; a full diagonal of (1, 1) has length 1.41, is capped at 1 and leaves about
        // 0.71 on each axis. The length is above the dead zone here, so the division is never by
        // zero.
        v *= scaled / length;
    }
    input.SetPadStick(v);
}

void InputBridge::PadKey(pf::Key key, bool down, pf::InputState& input) {
    // No second press is sent when the key is already held, for example by the same arrow on the
    // keyboard.
    if (down && !held_[size_t(key)]) input.PressKey(key);
    input.SetKeyHeld(key, down);
    held_[size_t(key)] = down;
}

bool InputBridge::PressAt(const pf::Selectable* widget, pf::InputState& input) const {
    // A finger or the mouse already down owns the pointer.
    if (!widget || mouseDown_ || fingerDown_) return false;
    const std::optional<pf::Vec2> at = sim::PressPoint(*widget);
    if (!at) return false;
    // Both halves are sent at once, so mouseDown_ and fingerDown_ stay untouched and the pointer
    // is free again on return.
    input.PointerDown(at->x, at->y);
    input.PointerUp(at->x, at->y);
    return true;
}

// Only keys recorded in held_ are lifted, so a key set on the input service by other code is left
// alone.
void InputBridge::ReleaseAll(pf::InputState& input) {
    for (size_t k = 0; k < size_t(pf::Key::Count); ++k)
        if (held_[k]) {
            input.SetKeyHeld(pf::Key(k), false);
            held_[k] = false;
        }
    // There is no event to take a position from, so the pointer lifts without one.
    if (mouseDown_ || fingerDown_) input.PointerUp();
    mouseDown_ = fingerDown_ = false;
    // The zeroed stick falls inside the dead zone, so PadStick sends (0, 0).
    stick_[0] = stick_[1] = 0;
    PadStick(input);
}

}  // namespace app
