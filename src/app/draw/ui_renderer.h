#pragma once
// Draws the user interface of the current engine over the 3D view: every active root canvas in the order
// the event system hits them (sortingOrder, then the order they appear), each depth-first in hierarchy
// order with a parent under its children. Images (plain colour, sprites, preserveAspect, Filled), texts with
// the interface font and inline "<sprite=N>" sprites, and whatever looks the widgets leave on their
// graphics (button and toggle tints, slider fills, the joystick's ring while held).
//
// Canvas layout is in pf::Screen pixels (origin bottom-left); Draw maps them onto the framebuffer it is
// given, so a lowered render resolution or a resized window still fills the view.
//
// Needs a current OpenGL 3.3 core context with the functions of app/draw/gl.h loaded. Sprite textures are
// uploaded on first sight and kept per texture; font atlases per size band on first use. Once those are
// warm a frame allocates nothing.
#include <memory>
#include <string>
#include <string_view>

namespace app {

struct UIDrawStats {
    int drawCalls = 0;
    int images = 0;    // Image components drawn
    int texts = 0;     // Text components drawn
    int glyphs = 0;    // glyph quads, inline sprites included
    int textures = 0;  // sprite textures held on the GPU
};

class UIRenderer {
public:
    UIRenderer();
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    // Compiles the program and loads the font. False with a message when the GPU side fails; a missing
    // font is not fatal (texts are then skipped, and fontError() says why).
    bool Init(std::string* error);
    // Draws the current engine's canvases into the bound framebuffer of the given pixel size. Does nothing
    // without a current engine or before Init.
    void Draw(int framebufferWidth, int framebufferHeight);
    // Frees the GPU objects; needs the context still current (so does the destructor, which calls it).
    void Shutdown();

    // Text in the top-left corner over a dark panel, in lines split at '\n', `pixelSize` pixels per em;
    // for the debug overlay. Call after Draw (or alone) in the same frame.
    void DrawOverlay(std::string_view text, int framebufferWidth, int framebufferHeight, float pixelSize);

    const UIDrawStats& stats() const;
    const std::string& fontError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace app
