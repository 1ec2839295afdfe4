/*
 * Runs the tap window of a grab: Hold opens it, and the last Tap or an expired Tick shuts it
 * through Close, whichever comes first.
 */
#include "characters/grab.h"

#include "characters/player_control.h"

void Grab::Hold(pf::Ref<PlayerControl> who) {
    playerAttacked_ = who;
    timerStart_ = true;
    totalTap_ = 0;
    timeRemaining_ = kWindowFrames;
}

Grab::TapResult Grab::Tap() {
    if (!timerStart_) return TapResult::Ignored;
    if (totalTap_ == kTaps - 1) {
        Close(true);
        return TapResult::Escaped;
    }
    totalTap_ += 1;
    return TapResult::Counted;
}

bool Grab::Tick() {
    if (!timerStart_) return false;
    // From 150, the first 150 ticks bring the count to 0 and the next one closes the window.
    if (timeRemaining_ > 0) {
        timeRemaining_ -= 1;
        return false;
    }
    Close(false);
    return true;
}

void Grab::Close(bool freed) {
    timerStart_ = false;
    // Told before it is let go: its outcome starts from the grab as it stood.
    if (PlayerControl* held = playerAttacked_.Get()) held->DoneAttack(freed);
    playerAttacked_.Reset();
}

// isAttacked_ outlives the window: Close leaves it set, and it is cleared only here or in Cancel.
void Grab::End() {
    isAttacked_ = false;
    playerAttacked_.Reset();
}

void Grab::Cancel() {
    timerStart_ = false;
    isAttacked_ = false;
    playerAttacked_.Reset();
}
