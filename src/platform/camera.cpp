/*
 * Picks the main camera, tells DrawList when a camera is enabled or disabled, and maps between
 * world space and the screen. The matrices and the pixel conversions each work from the
 * transform's position plus viewOffset, its rotation and fieldOfView, so a change to one must be
 * matched in the others. The transform's scale plays no part.
 */
#include "platform/camera.h"

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render.h"

namespace pf {

Camera* Camera::main() {
    // Start-up and per-request lookups only; the front end caches the answer per frame.
    std::vector<Camera*> all;
    Scene::Current().FindObjectsOfType<Camera>(all);
    // Two passes, so a tagged camera wins even when an untagged one is listed before it.
    for (Camera* c : all)
        if (c->enabled() && c->gameObject().CompareTag("MainCamera")) return c;
    for (Camera* c : all)
        if (c->enabled()) return c;
    return nullptr;
}

void Camera::OnEnable() {
    DrawList::Enabled(*this);
}
void Camera::OnDisable() {
    DrawList::Disabled(*this);
}

Mat4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    const Mat4 world = glm::translate(Mat4(1), t.position() + viewOffset) * glm::mat4_cast(t.rotation());
    return glm::inverse(world);
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    // The world is left-handed (+z ahead); the LH projection keeps +x right and +y up on screen.
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

Ray Camera::ScreenPointToRay(const Vec2& pixel, const Vec2& screenSize) const {
    const float aspect = screenSize.y > 0 ? screenSize.x / screenSize.y : 1.f;
    const float ndcX = screenSize.x > 0 ? pixel.x / screenSize.x * 2.f - 1.f : 0.f;
    const float ndcY = screenSize.y > 0 ? pixel.y / screenSize.y * 2.f - 1.f : 0.f;
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    // At 60 degrees on a 200x100 screen, pixel (200, 50) has ndc (1, 0) and tanHalf 0.577, giving
    // (1.155, 0, 1) before normalizing.
    const Vec3 local = glm::normalize(Vec3(ndcX * tanHalf * aspect, ndcY * tanHalf, 1.f));
    const Transform& t = transform();
    return {t.position() + viewOffset, t.rotation() * local};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world, const Vec2& screenSize) const {
    const Transform& t = transform();
    const Vec3 local = glm::inverse(t.rotation()) * (world - t.position() - viewOffset);
    const float aspect = screenSize.y > 0 ? screenSize.x / screenSize.y : 1.f;
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    // At or behind the camera plane the divisions below would blow up or mirror the point; x and y
    // are then mere markers, so check z first.
    if (local.z <= 1e-6f) return {-1, -1, local.z};
    const float ndcX = local.x / (local.z * tanHalf * aspect);
    const float ndcY = local.y / (local.z * tanHalf);
    return {(ndcX + 1.f) * 0.5f * screenSize.x, (ndcY + 1.f) * 0.5f * screenSize.y, local.z};
}

}  // namespace pf
