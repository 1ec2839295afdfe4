#pragma once
// The window's drawing of one game frame, in one place for the window's loop and the render benchmark, so
// the benchmark measures the draw calls, render target and blit the window makes.
namespace pf {
class Camera;
class Engine;
}  // namespace pf

namespace app {

class DebugDraw;
class RenderTarget;
class SceneRenderer;
class UIRenderer;

struct FrameDrawers {
    SceneRenderer& scene;
    UIRenderer& ui;
    RenderTarget& target;
    DebugDraw* debug = nullptr;  // the F4 view, when shown
    // Multisampling: the scene drawn into `multisampled` at `samples` a pixel (2 or more), resolved before the
    // interface. Where the driver refuses such a target the frame is drawn without, and `samplesRefused` set.
    RenderTarget* multisampled = nullptr;
    int samples = 0;
    bool* samplesRefused = nullptr;
};

// Draws the engine's scene through `camera` (the default view when null) and the interface over it at the
// render size `width` x `height`: into the window's framebuffer when that is the window's size
// (`windowWidth` x `windowHeight`), else into the render target then stretched over the window. False when
// no render target of that size can be made (nothing is drawn then). The caller swaps.
bool DrawGameFrame(const FrameDrawers& drawers, const pf::Engine& engine, const pf::Camera* camera, int width,
                   int height, int windowWidth, int windowHeight);

}  // namespace app
