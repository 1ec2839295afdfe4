#include "app/web/page.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <utility>

namespace app::page {

#ifdef __EMSCRIPTEN__

namespace {
// The page's own functions (web/shell.js), where it has them.
EM_JS(void, JsFlush, (), { if (Module.beamduoFlush) Module.beamduoFlush(); });
EM_JS(void, JsVibrate, (int ms), { if (navigator.vibrate) navigator.vibrate(ms); });
EM_JS(void, JsEnded, (int status), { if (Module.beamduoEnded) Module.beamduoEnded(status); });

std::function<bool()> g_frame;
std::function<std::string()> g_state;
std::string g_stateText;
uint64_t g_flushedSaves = 0;
}  // namespace

bool InPage() { return true; }

void RunFrames(std::function<bool()> frame) {
    g_frame = std::move(frame);
    // 0 fps: the browser's animation frame. Simulating an infinite loop keeps the caller's stack (and what
    // lives on it, the game) for the callbacks.
    emscripten_set_main_loop(
        [] {
            if (!g_frame()) emscripten_cancel_main_loop();
        },
        0, 1);
}

void AfterCommit(uint64_t saves) {
    if (saves == g_flushedSaves) return;
    g_flushedSaves = saves;
    JsFlush();
}

void Vibrate(int milliseconds) {
    JsVibrate(milliseconds);
}

void SetStateSource(std::function<std::string()> state) { g_state = std::move(state); }

void Ended(int status) {
    JsEnded(status);
}

#else

bool InPage() { return false; }
void RunFrames(std::function<bool()>) {}
void AfterCommit(uint64_t) {}
void Vibrate(int) {}
void SetStateSource(std::function<std::string()>) {}
void Ended(int) {}

#endif

}  // namespace app::page

#ifdef __EMSCRIPTEN__
// The page's tests read the game through this (Module.ccall('beamduo_state', 'string')).
extern "C" EMSCRIPTEN_KEEPALIVE const char* beamduo_state() {
    app::page::g_stateText = app::page::g_state ? app::page::g_state() : std::string("{}");
    return app::page::g_stateText.c_str();
}
#endif
