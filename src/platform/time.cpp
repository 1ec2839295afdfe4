/*
 * Splits each real frame length into unscaled time, scaled time and a store of scaled time:
 * BeginFrame fills that store once a frame, and repeated NextFixedStep calls drain it, leaving the
 * remainder for later frames.
 */
#include "platform/time.h"

#include <algorithm>
#include <cmath>

#include "platform/assert.h"
#include "platform/engine.h"

namespace pf {

void Clock::BeginFrame(float realDt) {
    realDt = std::max(0.f, realDt);
    ++frameCount;
    unscaledDeltaTime = realDt;
    unscaledTime += realDt;
    // The cap comes before the scale: a 2-second stall at scale 0.5 adds 1/3 * 0.5 = 1/6 second
    // here, while unscaledTime gains the full 2.
    deltaTime = std::min(realDt, maximumDeltaTime) * timeScale;
    time += deltaTime;
    fixedAccumulator_ += deltaTime;
}

bool Clock::NextFixedStep() {
    // A tiny tolerance keeps 0.02-second steps from slipping a frame through float rounding.
    if (fixedDeltaTime <= 0 || fixedAccumulator_ + 1e-9 < fixedDeltaTime) return false;
    fixedAccumulator_ -= fixedDeltaTime;
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
    fixedTime += fixedDeltaTime;
    return true;
}

Clock& Time::Get() {
    return Engine::Current().clock;
}

void Time::SetTimeScale(float scale) {
    PF_ASSERT(scale >= 0 && std::isfinite(scale), "time scale must be finite and >= 0");
    Get().timeScale = std::isfinite(scale) ? std::max(0.f, scale) : 1.f;
}

void Time::SetFixedDeltaTime(float step) {
    PF_ASSERT(step > 0 && std::isfinite(step), "physics step must be > 0");
    if (step > 0 && std::isfinite(step)) Get().fixedDeltaTime = step;
}

}  // namespace pf
