#pragma once
// The phone itself: vibration and quitting. Process-wide.
//
// Vibration honours one enable flag (the settings screen's switch) and is counted, so headless runs and tests
// can see what the motor would have done; the front end may install a hook that really rumbles. Quit only
// raises a flag: the driver (headless runner or window) reads it and ends the run.
//
// Counters, the enable flag (on) and the quit flag go back to their defaults when an Engine is made; the
// hook is kept.
#include <cstdint>
#include <functional>

namespace pf {

class Device {
public:
    // Vibrates for `milliseconds` when vibration is enabled, else does nothing (and counts nothing).
    // Negative durations count as 0 ms.
    static void Vibrate(int milliseconds);
    static void SetVibrationEnabled(bool enabled);
    static bool IsVibrationEnabled();
    // Vibrations performed (enabled at the time) and their summed duration in ms.
    static uint64_t VibrationCount();
    static int64_t VibrationTotalMs();

    // Called for every vibration performed. Empty for none (the default). Set once, at start-up.
    static void SetVibrationHook(std::function<void(int milliseconds)> hook);

    // Asks the driver to end the application.
    static void Quit();
    static bool QuitRequested();

    static void ResetToDefaults();
};

}  // namespace pf
