#pragma once
// The game camera: a perspective view from its object's transform.
#include "platform/math.h"
#include "platform/scene.h"

namespace pf {

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};
};

class Camera final : public Component {
public:
    Camera() { moments = 0; }
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    Color backgroundColor{0.55f, 0.75f, 0.95f, 1};
    // A displacement of the view that is not part of the transform [Units: world units]: a shake set every
    // frame by its owner, so tweens moving the camera never fight it. The view and its rays include it.
    Vec3 viewOffset{0, 0, 0};
    // Of the enabled cameras on active objects, the one of highest depth is the view shown (the later
    // enabled on a tie), as a camera drawn last covers the others: a scene's own camera (the character
    // choice's) takes over while its scene is up.
    int depth = 0;

    void OnEnable() override;
    void OnDisable() override;

    // The first enabled camera on an active object tagged "MainCamera", else the first camera.
    static Camera* main();
    // A ray from the camera through a screen pixel (origin bottom-left) of a screen of the given size.
    Ray ScreenPointToRay(const Vec2& pixel, const Vec2& screenSize) const;
    // Screen pixel (origin bottom-left) of a world point; z is the depth along the view.
    Vec3 WorldToScreenPoint(const Vec3& world, const Vec2& screenSize) const;
    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix(float aspect) const;
};

}  // namespace pf
