#pragma once
// Colliders and rigid bodies as components, and the queries game code asks: the scene side of the
// physics world (physics_world.h). Each enabled collider on an active object owns one body.
//
// Bodies follow their objects: before each physics step every static/kinematic body takes its
// transform's pose; after it, dynamic bodies write theirs back. A collider with a Rigidbody on the same
// object is dynamic unless the rigid body is kinematic; an object moved by a navigation agent or a tween
// should carry a kinematic Rigidbody or none (then the collider is static but still follows the
// transform, so triggers on moving enemies work either way).
//
// Ray casts ignore trigger colliders by default (a project setting): pick-ups never block the beam or
// the line of sight, while the enemies' solid colliders are hit.
#include <span>

#include "platform/layers.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace pf {

class Rigidbody;

class Collider : public Component {
public:
    Collider() { moments = 0; }
    bool isTrigger = false;
    Vec3 center{0, 0, 0};  // shape offset, local to the object
    Rigidbody* attachedRigidbody() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Internal: the body of this collider in the physics world (none while disabled).
    uint64_t bodyKey = 0;
    // Size changes after Awake take effect with this call.
    void RefreshShape();

protected:
    friend class PhysicsSystem;
    virtual void DescribeShape(struct ShapeOut& out) const = 0;
};

struct ShapeOut {
    int kind = 0;  // 0 box, 1 sphere, 2 capsule
    Vec3 halfExtents{0.5f};
    float radius = 0.5f;
    float height = 2.f;
};

class BoxCollider final : public Collider {
public:
    Vec3 size{1, 1, 1};

protected:
    void DescribeShape(ShapeOut& out) const override;
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;

protected:
    void DescribeShape(ShapeOut& out) const override;
};

// Upright capsule along the object's y axis.
class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.f;

protected:
    void DescribeShape(ShapeOut& out) const override;
};

// Makes the object's colliders a dynamic body (or kinematic). Velocity is set by game code each frame;
// the vertical part is whatever gravity and contacts made it unless the caller sets it.
class Rigidbody final : public Component {
public:
    Rigidbody() { moments = 0; }
    bool isKinematic = false;
    bool useGravity = true;
    bool freezeRotation = true;  // characters stay upright
    float mass = 1.f;

    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);

    void OnEnable() override;
    void OnDisable() override;
};

// A ray or overlap result. The references read empty if the collider is destroyed after the query.
struct RaycastHit {
    Ref<Collider> collider;
    Ref<Transform> transform;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float distance = 0;
};

class Physics {
public:
    static constexpr float kInfinity = 1e30f;

    // First collider along the ray within maxDistance on the layers of layerMask (triggers excluded).
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                        uint32_t layerMask = Layers::kDefaultRaycastLayers);
    // Colliders whose volume meets the sphere, triggers included; writes at most out.size(), answers count.
    static int OverlapSphere(const Vec3& center, float radius, std::span<Collider*> out,
                             uint32_t layerMask = Layers::kAllLayers);
    // Whether rays see trigger colliders (default false).
    static void SetQueriesHitTriggers(bool hit);
};

}  // namespace pf
