#pragma once
// Measures the frame rate and, once, lowers the render resolution in proportion to it; also offers three
// fixed steps (100 %, 75 %, 50 % of the starting resolution). Nothing in the game calls it: scene events
// (buttons) wire CheckFPS and the fixed steps. The four text fields are optional; each write is skipped when
// its field is empty.
#include <cstdint>

#include "platform/fields_fwd.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/ui.h"

class ScreenOptimizer : public pf::Component {
public:
    ScreenOptimizer() { moments = kUpdate; }

    // Smoothed frame time in seconds of scaled time; starts 0.
    float deltaTime = 0;
    pf::Ref<pf::Text> fpsText;     // live frame rate
    pf::Ref<pf::Text> avgFpsText;  // average over the check
    pf::Ref<pf::Text> reso;        // starting resolution
    pf::Ref<pf::Text> resoAfter;   // resolution after a change

    // The first call ever starts the check; later calls do nothing, even once it has ended.
    void CheckFPS();
    void ChangeResolutionNormal();
    void ChangeResolutionTo75();
    void ChangeResolution50();
    // The proportional change of the check: ceil(_fps) / 30 of the starting resolution, in [0.4, 1].
    void ChangeScreenResolution(float _fps);
    // Waits one physics step.
    pf::Routine Preload();

    static void Reflect(pf::TypeInfoBuilder<ScreenOptimizer>& b);
    void Start() override;
    void Update() override;

private:
    // The smoothing step: advances t and deltaTime by this frame's scaled time and shows the rate.
    void Smooth(float dt);
    // Requests `scale` of the starting resolution, each side rounded up, and shows it with `percent`.
    void ChangeResolutionBy(float scale, const char* percent);

    int32_t scrWidth = 0;
    int32_t scrHeight = 0;
    bool checkFPS = false;
    bool firstCheck = false;
    float t = 0;
    float fps = 0;
    bool scrn = false;
    float aFps = 0;
    int32_t fCount = 0;
};
