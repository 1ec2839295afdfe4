#pragma once
// The screen as the game sees it: size in pixels, the resolution request, sleep time-out and frame-rate
// ceiling. Plain stored values: the front end writes the real size and reads the requests; headless runs
// keep the defaults (a 1080x1920 portrait phone).
//
// Every value goes back to its default when an Engine is made (tests start clean), so a driver reports its
// size after making the engine.
#include <cstdint>

namespace pf {

class Screen {
public:
    static constexpr int kDefaultWidth = 1080;
    static constexpr int kDefaultHeight = 1920;
    // sleepTimeout values, as on phones.
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;

    // Drawable size in pixels. [Limit: >= 1]
    static int width();
    static int height();
    static bool fullScreen();

    // The game's request for a render resolution. Stored at once (width() and height() read it back right
    // away) and counted, so the front end notices it. Sizes below 1 become 1.
    static void SetResolution(int width, int height, bool fullscreen);
    // How many SetResolution calls since the engine was made.
    static uint64_t resolutionRequests();

    // The front end's report of the real drawable size (a resized window); not counted as a request.
    static void SetSize(int width, int height);

    // Seconds of inactivity before the device dims, or kNeverSleep / kSystemSetting. Default kSystemSetting.
    static int sleepTimeout;
    // Frame-rate ceiling the front end honours; -1 means the platform default. Default -1.
    static int targetFrameRate;

    static void ResetToDefaults();
};

}  // namespace pf
