#pragma once
// The game's clocks. Real time is whatever the driver hands the frame loop (a virtual clock headless, the
// wall clock in the window); scaled time is real time times the time scale; physics steps take fixed
// slices of scaled time.
#include <cstdint>

namespace pf {

class Clock {
public:
    // Real seconds since start, and of the current frame.
    double unscaledTime = 0;
    float unscaledDeltaTime = 0;
    // Scaled seconds since start, and of the current frame.
    double time = 0;
    float deltaTime = 0;
    float timeScale = 1;
    // Length of one physics step in scaled seconds. [Limit: > 0]
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0;
    // A long frame feeds at most this much scaled time to the physics steps, so a stall cannot spiral.
    float maximumDeltaTime = 1.f / 3.f;
    uint64_t frameCount = 0;
    bool inFixedStep = false;

    void BeginFrame(float realDt);
    // True while another physics step fits into the scaled time of this frame; advances fixedTime.
    bool NextFixedStep();

private:
    double fixedAccumulator_ = 0;
};

// Static view of the running engine's clock, for game code.
class Time {
public:
    static Clock& Get();
    // Inside a physics step this is the step length, as callers of FixedUpdate expect.
    static float DeltaTime() { return Get().inFixedStep ? Get().fixedDeltaTime : Get().deltaTime; }
    static float UnscaledDeltaTime() { return Get().unscaledDeltaTime; }
    static double GameTime() { return Get().time; }
    static double UnscaledTime() { return Get().unscaledTime; }
    static float TimeScale() { return Get().timeScale; }
    static void SetTimeScale(float scale);
    static float FixedDeltaTime() { return Get().fixedDeltaTime; }
    static void SetFixedDeltaTime(float step);
    static uint64_t FrameCount() { return Get().frameCount; }
};

}  // namespace pf
