#pragma once
// The one owner of a grab's state. An enemy begins it, the grabbed character is held and the tap window
// opens, taps are counted, the window counts down, and the grab ends once the camera is back. Everyone else
// only reads it (the HUD, the hints, the state dump, the autoplay).
//
//   Begin ──> Hold(who) ──> seventh Tap ─┐
//                      └──> Tick runs out ┴─> the character is told (DoneAttack) ──> End
//
// From Begin to End no other grab starts and the beams stay off; the tap window runs from Hold until the
// seventh tap or the countdown's end.
#include "platform/object.h"

class PlayerControl;

class Grab {
public:
    static constexpr int kTaps = 7;              // taps that break free
    static constexpr float kWindowFrames = 150;  // the tap window, in rendered frames

    enum class TapResult { Ignored, Counted, Escaped };

    // An enemy has caught a character; it is held a moment later.
    void Begin() { isAttacked_ = true; }
    // The character is held: the tap window opens, full, with no taps counted. The character may be gone
    // by the time the window closes; then nobody is told.
    void Hold(pf::Ref<PlayerControl> who);
    // A tap on the tap button. The seventh closes the window and tells the character it broke free (the
    // count stays at the six before it). Outside a window nothing is counted.
    TapResult Tap();
    // One rendered frame of the window: frames, not seconds, so that it runs out in real time even at the
    // slow-motion floor. True on the frame it runs out, after telling the character it was not freed.
    bool Tick();
    // The outcome has been played out (the camera is back): the next grab may begin.
    void End();
    // The level is left: no window, no grab, whatever stage it was in.
    void Cancel();

    // The names the state line and the tests read.
    bool isAttacked() const { return isAttacked_; }
    const pf::Ref<PlayerControl>& playerAttacked() const { return playerAttacked_; }
    bool timerStart() const { return timerStart_; }
    int totalTap() const { return totalTap_; }
    float timeRemaining() const { return timeRemaining_; }

private:
    // Closes the window and tells the held character how it went.
    void Close(bool freed);

    bool isAttacked_ = false;
    pf::Ref<PlayerControl> playerAttacked_;
    bool timerStart_ = false;
    int totalTap_ = 0;
    float timeRemaining_ = 100;  // as before any grab: only read while the window is open
};
