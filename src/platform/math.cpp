#include "platform/math.h"

#include <cmath>

namespace pf {

// A turn of +0 is the identity exactly as angleAxis makes it (cos 0 = 1, sin +0 = +0), without the sine
// and cosine: most turns are about one axis (a yaw, a spin), and the two others cost the most.
static Quat AxisTurn(float radians, const Vec3& axis) {
    if (radians == 0.f && !std::signbit(radians)) return Quat(1, 0, 0, 0);
    return glm::angleAxis(radians, axis);
}

Quat QuatFromEuler(const Vec3& degrees) {
    const Vec3 r = glm::radians(degrees);
    const Quat qx = AxisTurn(r.x, kRight);
    const Quat qy = AxisTurn(r.y, kUp);
    const Quat qz = AxisTurn(r.z, kForward);
    return glm::normalize(qy * qx * qz);
}

static float Wrap360(float deg) {
    float d = std::fmod(deg, 360.f);
    if (d < 0) d += 360.f;
    if (d >= 360.f) d -= 360.f;
    return d;
}

Vec3 EulerFromQuat(const Quat& qIn) {
    // Inverse of Y * X * Z: read the rotation matrix, pitch from its (1,2) element.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // glm is column-major: m[col][row].
    const float sx = -m[2][1];
    float x, y, z;
    if (std::fabs(sx) < 0.99999f) {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: fold roll into yaw
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

}  // namespace pf
