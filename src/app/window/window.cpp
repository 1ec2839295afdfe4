#include "app/window/window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/draw/gl.h"

namespace app {

namespace {

// The drivers to try, best first. Always name one: SDL's own guess may pick a dead X server or end up with a
// driver that has no OpenGL at all.
std::vector<std::string> DriverCandidates() {
#ifdef __EMSCRIPTEN__
    return {"emscripten"};  // the page's canvas, the browser's only one
#endif
    if (const char* env = std::getenv("SDL_VIDEODRIVER"); env && *env)
        return {env};  // the user's choice only
    std::vector<std::string> list;
    if (const char* d = std::getenv("WAYLAND_DISPLAY"); d && *d) list.push_back("wayland");
    if (const char* d = std::getenv("DISPLAY"); d && *d) list.push_back("x11");
    list.push_back("offscreen");  // last: no display, or one that cannot be reached
    return list;
}

}  // namespace

bool Window::Open(const WindowOptions& options, std::string* error) {
    Close();
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        Close();
        return false;
    };
    // Touches come as touch events; the mouse is the pointer of its own. Neither is copied into the other
    // here, and the copies SDL still makes of touches are dropped by their SDL_TOUCH_MOUSEID.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    // A minimised fullscreen window should stay minimised on focus loss, not flip the desktop mode.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    std::string tried;
    for (const std::string& driver : DriverCandidates()) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            videoInit_ = true;
            break;
        }
        tried += (tried.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
    }
    if (!videoInit_) return fail("cannot start a video driver (" + tried + ")");
    driver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?";
    visibleDriver_ = driver_ != "offscreen" && driver_ != "dummy";

#ifdef __EMSCRIPTEN__
    // WebGL 2 (OpenGL ES 3.0), multisampled: the canvas's antialias.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // the renderer's see-through parts
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
    if (!window_) return fail(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window_, 180, 320);

    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return fail("cannot make an " + gl::LeastVersionName() + " context: " + SDL_GetError());
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    std::string loadError;
    if (!gl::Load(&loadError)) return fail(loadError);
    // Drivers answer a 3.3 core request with the newest core version they have; anything from 3.3 up serves.
    if (gl::ContextVersion() < gl::kLeastVersion)
        return fail("the OpenGL context is older than " + gl::LeastVersionName());
    auto str = [](GLenum name) {
        const GLubyte* s = gl::GetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    glVersion_ = str(GL_VERSION);
    glRenderer_ = str(GL_RENDERER);
    // Vsync where the driver has it; the frame loop caps the rate itself either way.
    SDL_GL_SetSwapInterval(1);
    RefreshSize();
    return true;
}

void Window::Close() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoInit_ = false;
}

void Window::RefreshSize() {
    if (!window_) return;
    SDL_GetWindowSize(window_, &width_, &height_);
    SDL_GL_GetDrawableSize(window_, &pixelWidth_, &pixelHeight_);
}

void Window::SetFullscreen(bool on) {
    if (!window_) return;
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    RefreshSize();
}

void Window::Resize(int width, int height) {
    if (!window_ || width <= 0 || height <= 0) return;
    SDL_SetWindowSize(window_, width, height);
    RefreshSize();
}

void Window::Swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

}  // namespace app
