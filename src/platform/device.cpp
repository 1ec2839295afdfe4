/*
 * Keeps vibration and quit state in one process-wide struct, which a reset hook replaces whole
 * each time an Engine is constructed.
 */
#include "platform/device.h"

#include <algorithm>
#include <utility>

#include "platform/engine.h"

namespace pf {

namespace {
struct DeviceState {
    bool vibrationEnabled = true;
    uint64_t count = 0;
    int64_t totalMs = 0;
    bool quit = false;
};
DeviceState gState;

// A function-local static is built on first call, so other sources' static initialisers can
// install a hook; outside DeviceState, it also survives resets.
std::function<void(int)>& Hook() {
    static std::function<void(int)> hook;
    return hook;
}

// Registers during static initialisation, before main makes an Engine.
const bool gRegistered = [] {
    RegisterResetHook(&Device::ResetToDefaults);
    return true;
}();
}  // namespace

void Device::Vibrate(int milliseconds) {
    if (!gState.vibrationEnabled) return;
    // Clamped before counting: -5 adds 1 to the count, 0 to the total.
    milliseconds = std::max(0, milliseconds);
    ++gState.count;
    gState.totalMs += milliseconds;
    if (auto& hook = Hook()) hook(milliseconds);
}

void Device::SetVibrationEnabled(bool enabled) {
    gState.vibrationEnabled = enabled;
}
bool Device::IsVibrationEnabled() {
    return gState.vibrationEnabled;
}
uint64_t Device::VibrationCount() {
    return gState.count;
}
int64_t Device::VibrationTotalMs() {
    return gState.totalMs;
}
void Device::SetVibrationHook(std::function<void(int)> hook) {
    Hook() = std::move(hook);
}
void Device::Quit() {
    gState.quit = true;
}
bool Device::QuitRequested() {
    return gState.quit;
}

void Device::ResetToDefaults() {
    (void)gRegistered;
    gState = DeviceState{};
}

}  // namespace pf
