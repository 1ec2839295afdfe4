#pragma once
// The game window: SDL video, one OpenGL 3.3 core context with its functions loaded, high-DPI aware.
#include <string>

struct SDL_Window;

namespace app {

struct WindowOptions {
    int width = 540;  // window size in screen units; portrait phone proportions by default
    int height = 960;
    bool fullscreen = false;  // the desktop's resolution, without a mode switch
    bool resizable = true;
    std::string title = "beamduo";
};

class Window {
public:
    Window() = default;
    ~Window() { Close(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Picks the video driver (SDL_VIDEODRIVER when set; else wayland or x11 where a display is named, falling
    // back to the offscreen driver), opens the window and its context. False with a message when either fails.
    bool Open(const WindowOptions& options, std::string* error);
    void Close();
    bool IsOpen() const { return window_ != nullptr; }

    // Size of the drawable in pixels, and of the window in screen units (they differ on high-DPI screens).
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Pixels per screen unit.
    float pixelScale() const { return width_ > 0 ? float(pixelWidth_) / float(width_) : 1.f; }
    // Re-reads both sizes; call after a resize event.
    void RefreshSize();

    void SetFullscreen(bool on);
    void Resize(int width, int height);
    void Swap();

    // Whether the driver can ever show this window (false for the offscreen driver).
    bool IsVisibleDriver() const { return visibleDriver_; }
    const std::string& driver() const { return driver_; }
    // "4.5 (Core Profile) Mesa ..." and the renderer's name, for the overlay and the logs.
    const std::string& glVersion() const { return glVersion_; }
    const std::string& glRenderer() const { return glRenderer_; }
    SDL_Window* handle() const { return window_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool videoInit_ = false;
    bool visibleDriver_ = true;
    int pixelWidth_ = 0, pixelHeight_ = 0, width_ = 0, height_ = 0;
    std::string driver_, glVersion_, glRenderer_;
};

}  // namespace app
