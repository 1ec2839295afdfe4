/*
 * Keeps the screen's values in file-level variables that the getters read and the setters write.
 * SetResolution stores its size through SetSize, so both share the lower bound of one pixel, and a
 * hook registered during static initialisation puts the defaults back.
 */
#include "platform/screen.h"

#include <algorithm>

#include "platform/engine.h"

namespace pf {

namespace {
int gWidth = Screen::kDefaultWidth;
int gHeight = Screen::kDefaultHeight;
bool gFullScreen = true;
uint64_t gRequests = 0;

const bool gRegistered = [] {
    RegisterResetHook(&Screen::ResetToDefaults);
    return true;
}();
}  // namespace

int Screen::sleepTimeout = Screen::kSystemSetting;
int Screen::targetFrameRate = -1;

int Screen::width() {
    return gWidth;
}
int Screen::height() {
    return gHeight;
}
bool Screen::fullScreen() {
    return gFullScreen;
}
uint64_t Screen::resolutionRequests() {
    return gRequests;
}

void Screen::SetResolution(int width, int height, bool fullscreen) {
    SetSize(width, height);
    gFullScreen = fullscreen;
    // Counted even when the size asked for equals the current one, so a repeated request still
    // shows.
    ++gRequests;
}

void Screen::SetSize(int width, int height) {
    // A zero-sized screen would make every layout divide by zero; one pixel is the smallest screen.
    gWidth = std::max(1, width);
    gHeight = std::max(1, height);
}

void Screen::ResetToDefaults() {
    (void)gRegistered;
    gWidth = kDefaultWidth;
    gHeight = kDefaultHeight;
    gFullScreen = true;
    gRequests = 0;
    sleepTimeout = kSystemSetting;
    targetFrameRate = -1;
}

}  // namespace pf
