#pragma once
// The physics world: rigid bodies, triggers, ray casts and overlaps, on a fixed step.
//
// It knows nothing of scene objects. A body is known by a BodyId and carries an opaque userData that the
// binding layer uses to find its collider again. One body per collider.
//
// Frame contract for the binding layer: before each Step, SetTransform every static and kinematic body
// from its scene transform; Step; read GetTransform of dynamic bodies back into the scene; deliver
// BeganContacts. Queries may run at any time and see the latest transforms.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/layers.h"
#include "platform/math.h"

namespace pf {

// A body handle with a generation. Zero is none; a handle of a destroyed body is stale and every call
// given one does nothing (getters answer defaults).
struct BodyId {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    friend bool operator==(const BodyId&, const BodyId&) = default;
    friend auto operator<=>(const BodyId&, const BodyId&) = default;
};

// Collider shape, in body space. Sizes are clamped to at least 1 mm.
struct Shape {
    enum class Kind : uint8_t { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};  // Box
    float radius = 0.5f;                 // Sphere, Capsule
    float height = 2.f;                  // Capsule: total height along Y, caps included

    static Shape Box(const Vec3& halfExtents) { return {Kind::Box, halfExtents}; }
    static Shape Sphere(float radius) { return {Kind::Sphere, {}, radius}; }
    static Shape Capsule(float radius, float height) { return {Kind::Capsule, {}, radius, height}; }
};

enum class BodyType : uint8_t {
    Static,     // never moves except by SetTransform
    Dynamic,    // moved by the simulation: gravity, velocity, contacts
    Kinematic,  // moved only by SetTransform; pushes dynamic bodies
};

// How a query treats trigger bodies.
enum class QueryTriggers : uint8_t { UseWorldDefault, Ignore, Collide };

// Definition of a body. Not retained.
struct ColliderDesc {
    Shape shape;
    Vec3 center{0, 0, 0};  // offset of the shape from the body's position, in body space
    // A trigger reports contacts and pushes nothing.
    bool isTrigger = false;
    bool enabled = true;
    int layer = 0;  // [Limit: 0..31; asserted]
    BodyType type = BodyType::Static;
    float mass = 1.f;             // Dynamic only [Units: kg] [Limit: > 0, finite; asserted]
    bool freezeRotation = false;  // Dynamic only: stays upright whatever hits it
    float friction = 0.6f;        // combined by product with the other body's [Limit: >= 0, finite]
    uint64_t userData = 0;
};

// The player character's body: dynamic capsule standing on its position (feet at the origin), upright,
// without friction so that the velocity set each step is the velocity it runs at.
ColliderDesc CharacterBody(float radius, float height, int layer, uint64_t userData);

struct Pose {
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
};

struct BodyHit {
    BodyId body;
    uint64_t userData = 0;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};  // unit, facing the ray
    float distance = 0;    // from the origin, units
};

// Two bodies that started touching, at least one a trigger. a.index < b.index.
struct ContactPair {
    BodyId a, b;
    uint64_t userDataA = 0, userDataB = 0;
};

class PhysicsWorld {
public:
    // Rays longer than this are cut to it (an "unlimited" ray passes +infinity).
    static constexpr float kMaxRayDistance = 10000.f;

    // Storage for this many bodies and contact pairs is reserved up front; more still works but allocates.
    // A moved-from world may only be destroyed or assigned to.
    explicit PhysicsWorld(int expectedBodies = 256);
    ~PhysicsWorld();
    PhysicsWorld(PhysicsWorld&&) noexcept;
    PhysicsWorld& operator=(PhysicsWorld&&) noexcept;

    // Bodies. Create allocates; nothing else below does in steady state.
    BodyId Create(const ColliderDesc& desc, const Vec3& position, const Quat& rotation = Quat{1, 0, 0, 0});
    void Destroy(BodyId id);
    bool IsValid(BodyId id) const;

    // A disabled body takes no part in anything: no collision, no contact, no query.
    void SetEnabled(BodyId id, bool enabled);
    bool IsEnabled(BodyId id) const;

    // Teleports the body (no velocity is inferred from the move). Position is the body's origin; the
    // shape sits at origin + rotation * center.
    void SetTransform(BodyId id, const Vec3& position, const Quat& rotation);
    Pose GetTransform(BodyId id) const;

    // Dynamic bodies only; ignored for others (their velocity reads zero).
    void SetLinearVelocity(BodyId id, const Vec3& velocity);
    Vec3 GetLinearVelocity(BodyId id) const;

    void SetLayer(BodyId id, int layer);
    int GetLayer(BodyId id) const;  // -1 for a stale id
    void SetTrigger(BodyId id, bool isTrigger);
    bool IsTrigger(BodyId id) const;
    void SetShape(BodyId id, const Shape& shape, const Vec3& center);
    uint64_t UserData(BodyId id) const;  // 0 for a stale id

    // Which layer pairs collide. Changing it re-files every body, so set it up front.
    void SetCollisionMatrix(const CollisionMatrix& matrix);
    const CollisionMatrix& GetCollisionMatrix() const;

    // Whether queries given QueryTriggers::UseWorldDefault see triggers. Default false: the beam and the
    // line of sight pass through pick-ups.
    void SetQueriesHitTriggers(bool hit);
    bool QueriesHitTriggers() const;

    // Exactly one simulation step of h seconds, gravity -9.81 on y. [Units: s] [Limit: h > 0, finite]
    void Step(float h);

    // Pairs that started touching during the last Step. Valid until the next Step; an entry may name a
    // body destroyed or disabled since, which IsValid / IsEnabled tell.
    const std::vector<ContactPair>& BeganContacts() const;

    // First body along the ray within maxDistance whose layer is in layerMask. The mask is matched
    // against the body's layer only. A ray starting inside a body does not hit that body.
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                 BodyHit& out, QueryTriggers triggers = QueryTriggers::UseWorldDefault) const;

    // Bodies whose volume meets the sphere (touching counts), layer in layerMask, each once. Fills out
    // and answers how many were written; bodies beyond out.size() are dropped.
    int OverlapSphere(const Vec3& center, float radius, uint32_t layerMask, std::span<BodyId> out,
                      QueryTriggers triggers = QueryTriggers::UseWorldDefault) const;

    int BodyCount() const;
    // Body pairs the broadphase holds now (each is tested every step): what filtering leaves to do.
    int OverlappingPairCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pf
