#include "app/window/frame_draw.h"

#include "app/draw/debug_draw.h"
#include "app/draw/render_target.h"
#include "app/draw/renderer.h"
#include "app/draw/ui_renderer.h"
#include "platform/engine.h"

namespace app {

bool DrawGameFrame(const FrameDrawers& drawers, const pf::Engine& engine, const pf::Camera* camera, int width,
                   int height, int windowWidth, int windowHeight) {
    const bool scaled = width != windowWidth || height != windowHeight;
    if (scaled && !drawers.target.Bind(width, height)) return false;
    bool smooth = false;
    if (drawers.multisampled && drawers.samples > 1) {
        smooth = drawers.multisampled->Bind(width, height, drawers.samples);
        if (!smooth) {
            if (drawers.samplesRefused) *drawers.samplesRefused = true;
            if (scaled) drawers.target.Bind(width, height);
        }
    }
    const float aspect = height > 0 ? float(width) / float(height) : 1.f;
    const CameraView view = camera ? ViewFromCamera(*camera, aspect) : DefaultView(aspect);
    // Shader time is game time, as the scaled clock runs: slow motion slows the beam's flow too.
    drawers.scene.DrawScene(engine.scene, view, width, height, float(engine.clock.time));
    if (drawers.debug) {
        drawers.debug->Build(view.position);
        drawers.debug->Draw(view.projection * view.view, width, height);
    }
    // The interface after the samples are resolved: its sprites have soft edges of their own, and a
    // software rasteriser pays for every sample it writes.
    if (smooth) drawers.multisampled->ResolveTo(scaled ? drawers.target.framebuffer() : 0);
    drawers.ui.Draw(width, height);
    if (scaled) drawers.target.BlitToWindow(windowWidth, windowHeight);
    return true;
}

}  // namespace app
