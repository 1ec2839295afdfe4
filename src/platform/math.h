#pragma once
// Plain value types shared by the engine layer and the game: glm underneath, our names on top.
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace pf {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

inline Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// No component is infinite or NaN.
inline bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool Finite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Euler angles in degrees, applied Z, then X, then Y (yaw last), as a left-handed game engine does.
Quat QuatFromEuler(const Vec3& degrees);
Vec3 EulerFromQuat(const Quat& q);
// EulerFromQuat(q).y, the same bits, without the pitch and roll it does not need (a heading read every frame).
float YawFromQuat(const Quat& q);

constexpr Vec3 kForward{0, 0, 1};
constexpr Vec3 kUp{0, 1, 0};
constexpr Vec3 kRight{1, 0, 0};

}  // namespace pf
