#pragma once
// Scalar helpers in the shape game code expects from common engines: angle differences and critically damped
// smoothing of values and angles.
#include <limits>

namespace pf {

constexpr float kDeg2Rad = 0.017453292f;
constexpr float kRad2Deg = 57.29578f;

// `t` wrapped into [0, length). [length: > 0]
float Repeat(float t, float length);
// The signed shortest turn from `current` to `target`, in degrees, in (-180, 180].
float DeltaAngle(float current, float target);

// Moves `current` towards `target` like a critically damped spring that reaches it in about `smoothTime`
// seconds. `currentVelocity` is the caller's state (units per second), carried from call to call; `maxSpeed`
// caps the speed (units per second). Never overshoots the target. With dt <= 0 nothing moves and the state is
// kept. [smoothTime: seconds, floored at 0.0001] [dt: seconds]
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                 float maxSpeed = std::numeric_limits<float>::infinity(), float dt = 0);

// As SmoothDamp, for angles in degrees: the target is taken the shorter way round. The result is not wrapped.
float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                      float dt);

}  // namespace pf
