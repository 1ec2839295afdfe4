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
//
// Queries see the bodies where the last physics step left them: a transform moved during Update is
// seen by rays from the next step on.
//
// Units: metres, seconds, kilograms; m/s for velocities; gravity is 9.81 m/s^2 down y. Sizes are the
// collider's own, multiplied by its object's scale; a size that comes out below 1 mm is taken as 1 mm (an
// object shrunk to nothing keeps a point-sized body). Authored sizes are limited to 0.001..1000 m by the
// content loader.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/engine.h"
#include "platform/layers.h"
#include "platform/math.h"
#include "platform/physics_world.h"
#include "platform/scene.h"

namespace pf {

class Rigidbody;
class PhysicsWorld;

// A collider's own shape, before its object's scale: what DescribeShape fills in.
struct ShapeOut {
    Shape::Kind kind = Shape::Kind::Box;
    Vec3 halfExtents{0.5f};  // Box [Units: m, object space]
    float radius = 0.5f;     // Sphere, Capsule [Units: m]
    float height = 2.f;      // Capsule: along y, caps included [Units: m]
};

class Collider : public Component {
public:
    Collider() { moments = 0; }
    bool isTrigger = false;  // reports contacts (OnTriggerEnter) and pushes nothing
    Vec3 center{0, 0, 0};    // shape offset from the object [Units: m, object space, scaled with it]
    // The Rigidbody on the same object, or nullptr. Colliders on children of a rigid body are not part of
    // it: they follow their own transform as static colliders.
    Rigidbody* attachedRigidbody() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Internal: the body of this collider in the physics world (0: none before the first enable).
    uint64_t bodyKey = 0;
    // Size, center and object scale changes after the body exists take effect with this call.
    void RefreshShape();

protected:
    friend class PhysicsSystem;
    virtual void DescribeShape(ShapeOut& out) const = 0;

private:
    int slot_ = -1;         // index in the physics system's list of enabled colliders
    uint8_t bodyType_ = 0;  // the world's BodyType of bodyKey
};

class BoxCollider final : public Collider {
public:
    Vec3 size{1, 1, 1};  // full edge lengths [Units: m, object space] [Limit: > 0]

protected:
    void DescribeShape(ShapeOut& out) const override;
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;  // [Units: m, times the object's largest scale] [Limit: > 0]

protected:
    void DescribeShape(ShapeOut& out) const override;
};

// Upright capsule along the object's y axis.
class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;  // [Units: m, times the larger of the object's x and z scales] [Limit: > 0]
    float height = 2.f;   // total, caps included [Units: m, times the object's y scale] [Limit: > 0]

protected:
    void DescribeShape(ShapeOut& out) const override;
};

// Makes the object's colliders a dynamic body (or kinematic). Velocity is set by game code each frame;
// the vertical part is whatever gravity and contacts made it unless the caller sets it.
// With several colliders on the object, the first enabled solid one (else the first trigger) carries the
// mass and moves the object; the others follow the transform as kinematic bodies.
// While an enabled NavMeshAgent drives the object the body is kinematic, whatever isKinematic says.
// Field changes after enable take effect when the component is enabled again.
class Rigidbody final : public Component {
public:
    Rigidbody() { moments = 0; }
    bool isKinematic = false;    // moved by its transform only
    bool useGravity = true;      // pulled down y at 9.81 m/s^2
    bool freezeRotation = true;  // characters stay upright (and slide without friction)
    float mass = 1.f;            // [Units: kg] [Limit: > 0, finite; content 0.001..100000]

    // The body's velocity [Units: m/s, world]; for a kinematic body, the last velocity set (the body itself
    // does not use it). [Limit: finite]
    Vec3 velocity() const;
    // Applies at once to a dynamic body; kept and applied when the body next becomes dynamic otherwise.
    void SetVelocity(const Vec3& v);

    void OnEnable() override;
    void OnDisable() override;

    // Internal: set by the object's NavMeshAgent while it is enabled.
    void SetDrivenByAgent(bool driven);
    bool drivenByAgent() const { return drivenByAgent_; }

private:
    friend class PhysicsSystem;
    uint64_t bodyKey_ = 0;  // the dynamic body, while there is one
    Vec3 velocity_{0, 0, 0};
    bool drivenByAgent_ = false;
};

// A ray or overlap result. The references read empty if the collider is destroyed after the query.
struct RaycastHit {
    Ref<Collider> collider;
    Ref<Transform> transform;  // the collider's
    Vec3 point{0, 0, 0};       // where the ray met it [Units: m, world]
    Vec3 normal{0, 0, 0};      // the surface's, unit, facing the ray
    float distance = 0;        // from the ray's origin to point [Units: m]
};


class Physics {
public:
    static constexpr float kInfinity = 1e30f;  // an unlimited ray (cut to 10 km) [Units: m]

    // First collider along the ray within maxDistance on the layers of layerMask (triggers excluded).
    // No engine or no collider yet: no hit. `direction` need not be unit; a zero one hits nothing.
    // [Units: m] [Limit: origin and direction finite, maxDistance >= 0]
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, uint32_t layerMask = Layers::kDefaultRaycastLayers);
    // Colliders whose volume meets the sphere, triggers included; writes at most out.size(), answers count.
    // The pointers are valid until the next physics step or destruction; keep a Ref to hold on to one.
    // [Units: m] [Limit: centre finite, radius >= 0]
    static int OverlapSphere(const Vec3& center, float radius, std::span<Collider*> out,
                             uint32_t layerMask = Layers::kAllLayers);
    // Whether rays see trigger colliders (default false).
    static void SetQueriesHitTriggers(bool hit);
    // The project's layer matrix: which layer pairs meet (bodies push, triggers report contacts). Applies
    // to the current engine's world and to every physics system made after; queries never consult it.
    // Set it up front: a change re-files every body. Default: all pairs meet.
    static void SetCollisionMatrix(const CollisionMatrix& matrix);
    static const CollisionMatrix& GetCollisionMatrix();
};

// Registers the authored fields of the collider and rigid-body components with the content loader (called
// from RegisterEngineTypes). Idempotent.
void RegisterPhysicsTypes();

// Engine service (Engine::Get<PhysicsSystem>(), made by the first collider enabled): owns the physics
// world, keeps bodies and transforms in step and delivers trigger contacts.
//   BeforePhysics: moved transforms go to their bodies, the world steps one fixed step, dynamic bodies
//                  write their poses back.
//   AfterPhysics:  OnTriggerEnter(other) on every enabled component of both objects, per contact start.
// An enabled collider's shape in the world, as plain data (a debug view draws these as wire shapes).
struct ColliderShape {
    using Kind = Shape::Kind;
    Kind kind = Kind::Box;
    Vec3 center{0};             // [Units: m, world]
    Quat rotation{1, 0, 0, 0};  // the object's, world
    Vec3 halfExtents{0.5f};     // Box [Units: m, scaled]
    float radius = 0.5f;        // Sphere, Capsule [Units: m, scaled]
    float height = 2.f;         // Capsule: along the object's y axis, caps included [Units: m, scaled]
    bool trigger = false;
};

class PhysicsSystem final : public Service {
public:
    explicit PhysicsSystem(Engine& engine);
    ~PhysicsSystem() override;

    // The system of the current engine, or nullptr when there is none yet.
    static PhysicsSystem* Find();

    // For set-up (collision matrix) and tests; bodies belong to their colliders.
    PhysicsWorld& world();
    // Colliders that own an enabled body.
    int enabledColliderCount() const;  // [Units: colliders]
    // The world shape of every enabled collider into `out` (cleared first; allocates only while it grows).
    void Shapes(std::vector<ColliderShape>& out) const;

    void Step(Stage stage) override;

    // Internal, called by the components.
    void Enable(Collider& c);
    void Disable(Collider& c);
    void Destroy(Collider& c);
    void RefreshShape(Collider& c);
    void RefreshBodies(GameObject& go);  // a Rigidbody or agent changed: body types are decided again
    bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                 uint32_t layerMask);
    int OverlapSphere(const Vec3& center, float radius, std::span<Collider*> out, uint32_t layerMask);
    void SetQueriesHitTriggers(bool hit);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pf
