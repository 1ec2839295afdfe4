#include "app/web/page.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <utility>

namespace app::page {

#ifdef __EMSCRIPTEN__

namespace {
// The page's own functions (web/shell.js), where it has them.
EM_JS(void, JsFlush, (), {
    if (Module.beamduoFlush) Module.beamduoFlush();
});
EM_JS(void, JsVibrate, (int ms), {
    if (navigator.vibrate) navigator.vibrate(ms);
});
EM_JS(void, JsEnded, (int status), {
    if (Module.beamduoEnded) Module.beamduoEnded(status);
});

std::function<bool()> g_frame;
std::function<std::string(const std::string&)> g_query;
std::string g_stateText;
uint64_t g_flushedSaves = 0;
}  // namespace

bool InPage() {
    return true;
}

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

void SetQuery(std::function<std::string(const std::string&)> answer) {
    g_query = std::move(answer);
}

void Ended(int status) {
    JsEnded(status);
}

#else

bool InPage() {
    return false;
}
void RunFrames(std::function<bool()>) {}
void AfterCommit(uint64_t) {}
void Vibrate(int) {}
void SetQuery(std::function<std::string(const std::string&)>) {}
void Ended(int) {}

#endif

}  // namespace app::page

#ifdef __EMSCRIPTEN__
// The page asks the game through this: Module.ccall('beamduo_query', 'string', ['string'], ['state']).
extern "C" EMSCRIPTEN_KEEPALIVE const char* beamduo_query(const char* question) {
    app::page::g_stateText = app::page::g_query ? app::page::g_query(question) : std::string("{}");
    return app::page::g_stateText.c_str();
}
#endif
