#include "platform/mathf.h"

#include <algorithm>
#include <cmath>

namespace pf {

float Repeat(float t, float length) {
    return std::clamp(t - std::floor(t / length) * length, 0.f, length);
}

float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.f);
    if (delta > 180.f) delta -= 360.f;
    return delta;
}

float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float dt) {
    // A paused frame (or a caller's zero step) would divide by zero in the overshoot fix below.
    if (!(dt > 0)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    // Closed-form step of the critically damped spring, with exp(-x) by its cheap Pade-like approximation.
    const float x = omega * dt;
    const float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    const float change = std::clamp(current - target, -maxChange, maxChange);
    target = current - change;
    const float temp = (currentVelocity + omega * change) * dt;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // The approximation can step past the goal on long frames: stop there instead of oscillating back.
    if ((originalTarget - current > 0.f) == (output > originalTarget)) {
        output = originalTarget;
        currentVelocity = 0;
    }
    return output;
}

float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                      float dt) {
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, dt);
}

}  // namespace pf
