#include "platform/physics.h"

#include "platform/physics_world.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fields.h"
#include "platform/navigation.h"

namespace pf {

namespace {

constexpr float kGravity = 9.81f;  // the world's pull, cancelled for rigid bodies without gravity
constexpr float kDefaultFriction = 0.6f;
constexpr int kExpectedBodies = 256;

uint64_t KeyOf(BodyId id) {
    return (uint64_t(id.generation) << 32) | id.index;
}
BodyId BodyOf(uint64_t key) {
    return {uint32_t(key & 0xffffffffu), uint32_t(key >> 32)};
}
// The project setting, kept for physics systems made later (each engine makes its own).
CollisionMatrix& ProjectMatrix() {
    static CollisionMatrix matrix;
    return matrix;
}

uint64_t KeyOf(ObjectId id) {
    return (uint64_t(id.generation) << 32) | id.index;
}

// Bodies carry their collider's object id, so a body outliving its collider resolves to nothing.
Collider* ColliderOf(uint64_t userData) {
    const ObjectId id{uint32_t(userData & 0xffffffffu), uint32_t(userData >> 32)};
    return dynamic_cast<Collider*>(ObjectTable::Resolve(id));
}

Vec3 Abs(const Vec3& v) {
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Shapes

void BoxCollider::DescribeShape(ShapeOut& out) const {
    out.kind = Shape::Kind::Box;
    out.halfExtents = size * 0.5f;
}

void SphereCollider::DescribeShape(ShapeOut& out) const {
    out.kind = Shape::Kind::Sphere;
    out.radius = radius;
}

void CapsuleCollider::DescribeShape(ShapeOut& out) const {
    out.kind = Shape::Kind::Capsule;
    out.radius = radius;
    out.height = height;
}

// ---------------------------------------------------------------------------------------------------------
// The system

struct PhysicsSystem::Impl {
    // One enabled collider. The pointers stay valid while the entry exists: a collider leaves the list in
    // its OnDisable, which the scene always delivers before it frees one; a rigid body likewise clears
    // itself from the entries in its OnDisable.
    struct Entry {
        Collider* collider = nullptr;
        Rigidbody* body = nullptr;  // set for the one dynamic collider of a rigid body
        BodyId id;
        Vec3 position{0};  // the pose last given to or taken from the body
        Quat rotation{1, 0, 0, 0};
        uint64_t stamp = 0;  // the transform's change stamp when the pose was last taken
        int layer = 0;
        bool trigger = false;
    };

    PhysicsWorld world{kExpectedBodies};
    std::vector<Entry> entries;
    std::vector<ContactPair> contacts;  // a copy, so handlers may change the world while we deliver
    std::vector<BodyId> overlapScratch;

    Impl() {
        entries.reserve(kExpectedBodies);
        contacts.reserve(kExpectedBodies);
        overlapScratch.resize(64);
    }

    static Shape ScaledShape(const Collider& c) {
        ShapeOut s;
        c.DescribeShape(s);
        const Vec3 scale = Abs(c.transform().lossyScale());
        switch (s.kind) {
            case Shape::Kind::Sphere:
                return Shape::Sphere(s.radius * std::max({scale.x, scale.y, scale.z}));
            case Shape::Kind::Capsule:
                return Shape::Capsule(s.radius * std::max(scale.x, scale.z), s.height * scale.y);
            case Shape::Kind::Box:
                break;
        }
        return Shape::Box(Abs(s.halfExtents) * scale);
    }

    static Vec3 ScaledCenter(const Collider& c) { return c.center * c.transform().lossyScale(); }

    // Dynamic for the carrier collider of an enabled, non-kinematic rigid body; kinematic for the rest of
    // a rigid body's colliders; static (following the transform) without one.
    static BodyType DesiredType(const Collider& c) {
        const Rigidbody* rb = c.attachedRigidbody();
        if (!rb || !rb->isActiveAndEnabled()) return BodyType::Static;
        if (rb->isKinematic || rb->drivenByAgent()) return BodyType::Kinematic;
        return Carrier(c.gameObject()) == &c ? BodyType::Dynamic : BodyType::Kinematic;
    }

    // The first enabled solid collider of the object, else its first enabled trigger.
    static const Collider* Carrier(const GameObject& go) {
        const Collider* firstTrigger = nullptr;
        for (const auto& comp : go.components()) {
            const auto* c = dynamic_cast<const Collider*>(comp.get());
            if (!c || !c->isActiveAndEnabled()) continue;
            if (!c->isTrigger) return c;
            if (!firstTrigger) firstTrigger = c;
        }
        return firstTrigger;
    }

    BodyId CreateBody(Collider& c, BodyType type, Rigidbody* rb) {
        ColliderDesc desc;
        desc.shape = ScaledShape(c);
        desc.center = ScaledCenter(c);
        desc.isTrigger = c.isTrigger;
        desc.layer = c.gameObject().layer();
        desc.type = type;
        if (type == BodyType::Dynamic && rb) {
            desc.mass = rb->mass;
            desc.freezeRotation = rb->freezeRotation;
            // An upright body is steered by setting its velocity every frame: friction would only eat
            // into the speed asked for.
            desc.friction = rb->freezeRotation ? 0.f : kDefaultFriction;
        }
        desc.userData = KeyOf(c.Id());
        const Transform& t = c.transform();
        const BodyId id = world.Create(desc, t.position(), t.rotation());
        c.bodyKey = KeyOf(id);
        c.bodyType_ = uint8_t(type);
        return id;
    }

    void Track(Entry& e, Collider& c) {
        const Transform& t = c.transform();
        e.position = t.position();
        e.rotation = t.rotation();
        e.stamp = t.changeStamp();
        e.layer = c.gameObject().layer();
        e.trigger = c.isTrigger;
    }

    // Gives the entry the body type it should have now, making a new body when the type changed (the world
    // cannot change a body's type in place). A body that becomes dynamic starts at its rigid body's
    // last asked-for velocity.
    void ApplyType(Entry& e) {
        Collider& c = *e.collider;
        const BodyType type = DesiredType(c);
        Rigidbody* rb = type == BodyType::Dynamic ? c.attachedRigidbody() : nullptr;
        if (e.body && e.body != rb) e.body->bodyKey_ = 0;
        bool fresh = e.body != rb;
        if (uint8_t(type) != c.bodyType_ || !world.IsValid(e.id)) {
            world.Destroy(e.id);
            e.id = CreateBody(c, type, rb);
            Track(e, c);
            fresh = true;
        }
        e.body = rb;
        if (rb) {
            rb->bodyKey_ = KeyOf(e.id);
            if (fresh) world.SetLinearVelocity(e.id, rb->velocity_);
        }
    }

    Entry* EntryOf(const Collider& c) {
        return c.slot_ >= 0 && size_t(c.slot_) < entries.size() ? &entries[size_t(c.slot_)] : nullptr;
    }
};

PhysicsSystem::PhysicsSystem(Engine& engine) : impl_(std::make_unique<Impl>()) {
    impl_->world.SetCollisionMatrix(ProjectMatrix());
    engine.Subscribe(Stage::BeforePhysics, *this, ServiceOrder::Physics);
    engine.Subscribe(Stage::AfterPhysics, *this, ServiceOrder::Physics);
}

PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem* PhysicsSystem::Find() {
    return Engine::HasCurrent() ? Engine::Current().Find<PhysicsSystem>() : nullptr;
}

PhysicsWorld& PhysicsSystem::world() {
    return impl_->world;
}

void PhysicsSystem::Shapes(std::vector<ColliderShape>& out) const {
    out.clear();
    for (const Impl::Entry& e : impl_->entries) {
        const Collider& c = *e.collider;
        const Shape shape = Impl::ScaledShape(c);
        ColliderShape d;
        d.kind = shape.kind;
        d.rotation = c.transform().rotation();
        d.center = c.transform().position() + d.rotation * Impl::ScaledCenter(c);
        d.halfExtents = shape.halfExtents;
        d.radius = shape.radius;
        d.height = shape.height;
        d.trigger = c.isTrigger;
        out.push_back(d);
    }
}

int PhysicsSystem::enabledColliderCount() const {
    return int(impl_->entries.size());
}

void PhysicsSystem::Enable(Collider& c) {
    Impl& s = *impl_;
    if (c.slot_ >= 0) return;
    c.slot_ = int(s.entries.size());
    Impl::Entry& e = s.entries.emplace_back();
    e.collider = &c;
    const BodyId id = BodyOf(c.bodyKey);
    if (s.world.IsValid(id)) {
        // A pooled object coming back: its body is reused, so a spawn allocates nothing.
        e.id = id;
        s.world.SetEnabled(id, true);
        const Transform& t = c.transform();
        s.world.SetTransform(id, t.position(), t.rotation());
        s.world.SetLayer(id, c.gameObject().layer());
        s.world.SetTrigger(id, c.isTrigger);
        s.Track(e, c);
    }
    s.ApplyType(e);
    // Another collider of the object may have carried the rigid body until now.
    RefreshBodies(c.gameObject());
}

void PhysicsSystem::Disable(Collider& c) {
    Impl& s = *impl_;
    Impl::Entry* e = s.EntryOf(c);
    if (!e) return;
    if (e->body) e->body->bodyKey_ = 0;
    s.world.SetEnabled(e->id, false);
    const size_t slot = size_t(c.slot_);
    if (slot + 1 != s.entries.size()) {
        s.entries[slot] = s.entries.back();
        s.entries[slot].collider->slot_ = int(slot);
    }
    s.entries.pop_back();
    c.slot_ = -1;
    RefreshBodies(c.gameObject());
}

void PhysicsSystem::Destroy(Collider& c) {
    Disable(c);
    impl_->world.Destroy(BodyOf(c.bodyKey));
    c.bodyKey = 0;
}

void PhysicsSystem::RefreshShape(Collider& c) {
    Impl& s = *impl_;
    s.world.SetShape(BodyOf(c.bodyKey), Impl::ScaledShape(c), Impl::ScaledCenter(c));
}

void PhysicsSystem::RefreshBodies(GameObject& go) {
    // An object on its way out disables every collider anyway; re-deciding types meanwhile is waste.
    if (!go.activeInHierarchy()) return;
    Impl& s = *impl_;
    for (const auto& comp : go.components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (!c) continue;
        if (Impl::Entry* e = s.EntryOf(*c)) s.ApplyType(*e);
    }
}

void PhysicsSystem::Step(Stage stage) {
    Impl& s = *impl_;
    if (stage == Stage::BeforePhysics) {
        const float h = Time::FixedDeltaTime();

        // Moved transforms and changed layers reach their bodies. An object's colliders come in a row and
        // share its transform: its world pose is worked out once for them all.
        const Transform* posed = nullptr;
        uint64_t posedStamp = 0;
        Vec3 posedPosition{0};
        Quat posedRotation{1, 0, 0, 0};
        for (Impl::Entry& e : s.entries) {
            const Collider& c = *e.collider;
            const int layer = c.gameObject().layer();
            if (layer != e.layer) {
                s.world.SetLayer(e.id, layer);
                e.layer = layer;
            }
            if (c.isTrigger != e.trigger) {
                s.world.SetTrigger(e.id, c.isTrigger);
                e.trigger = c.isTrigger;
            }
            // Only transforms that changed since the last look (theirs or a parent's) cost any maths.
            const Transform& t = c.transform();
            const uint64_t stamp = t.changeStamp();
            if (stamp != e.stamp) {
                e.stamp = stamp;
                if (&t != posed || stamp != posedStamp) {
                    posed = &t;
                    posedStamp = stamp;
                    posedPosition = t.position();
                    posedRotation = t.rotation();
                }
                const Vec3 p = posedPosition;
                const Quat r = posedRotation;
                // A dynamic body moved by game code is teleported, as it would be by any engine's sync.
                if (p != e.position || r != e.rotation) {
                    s.world.SetTransform(e.id, p, r);
                    e.position = p;
                    e.rotation = r;
                }
            }
            // Without gravity: pre-pay the step's pull so the integrated velocity comes out unchanged.
            if (e.body && !e.body->useGravity) {
                Vec3 v = s.world.GetLinearVelocity(e.id);
                v.y += kGravity * h;
                s.world.SetLinearVelocity(e.id, v);
            }
        }

        // Step.
        s.world.Step(h);

        // Dynamic bodies move their objects.
        for (Impl::Entry& e : s.entries) {
            if (!e.body) continue;
            Transform& t = e.collider->transform();
            const Pose pose = s.world.GetTransform(e.id);
            t.SetPosition(pose.position);
            if (!e.body->freezeRotation) t.SetRotation(pose.rotation);
            e.position = t.position();
            e.rotation = t.rotation();
            e.stamp = t.changeStamp();
        }
        return;
    }

    if (stage != Stage::AfterPhysics) return;
    // Contact starts: each side's components hear of the other's collider. Everything is looked up again
    // before each call, since a handler may switch off or deactivate either side.
    s.contacts.assign(s.world.BeganContacts().begin(), s.world.BeganContacts().end());
    for (const ContactPair& pair : s.contacts) {
        const uint64_t sides[2][2] = {{pair.userDataA, pair.userDataB}, {pair.userDataB, pair.userDataA}};
        Collider* a = ColliderOf(pair.userDataA);
        Collider* b = ColliderOf(pair.userDataB);
        if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
        for (const auto& side : sides) {
            Collider* self = ColliderOf(side[0]);
            if (!self) continue;
            GameObject& go = self->gameObject();
            const ObjectId goId = go.Id();
            for (size_t i = 0; i < go.components().size(); ++i) {
                if (!ObjectTable::Resolve(goId) || !go.activeInHierarchy()) break;
                Collider* other = ColliderOf(side[1]);
                if (!other) break;
                Component* comp = go.components()[i].get();
                if (comp->isActiveAndEnabled()) comp->OnTriggerEnter(*other);
            }
        }
    }
}

bool PhysicsSystem::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                            uint32_t layerMask) {
    BodyHit found;
    hit = {};
    if (!impl_->world.Raycast(origin, direction, maxDistance, layerMask, found)) return false;
    Collider* c = ColliderOf(found.userData);
    if (!c) return false;
    hit.collider = c;
    hit.transform = &c->transform();
    hit.point = found.point;
    hit.normal = found.normal;
    hit.distance = found.distance;
    return true;
}

int PhysicsSystem::OverlapSphere(const Vec3& center, float radius, std::span<Collider*> out,
                                 uint32_t layerMask) {
    Impl& s = *impl_;
    if (s.overlapScratch.size() < out.size()) s.overlapScratch.resize(out.size());
    const int n = s.world.OverlapSphere(
        center, radius, layerMask, std::span(s.overlapScratch.data(), out.size()), QueryTriggers::Collide);
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (Collider* c = ColliderOf(s.world.UserData(s.overlapScratch[size_t(i)]))) out[size_t(count++)] = c;
    return count;
}

void PhysicsSystem::SetQueriesHitTriggers(bool hit) {
    impl_->world.SetQueriesHitTriggers(hit);
}

// ---------------------------------------------------------------------------------------------------------
// Components

Rigidbody* Collider::attachedRigidbody() const {
    return GetComponent<Rigidbody>();
}

void Collider::Awake() {}

void Collider::OnEnable() {
    Engine::Current().Get<PhysicsSystem>().Enable(*this);
}

void Collider::OnDisable() {
    if (PhysicsSystem* s = PhysicsSystem::Find()) s->Disable(*this);
}

void Collider::OnDestroy() {
    if (PhysicsSystem* s = PhysicsSystem::Find()) s->Destroy(*this);
}

void Collider::RefreshShape() {
    if (PhysicsSystem* s = PhysicsSystem::Find()) s->RefreshShape(*this);
}

Vec3 Rigidbody::velocity() const {
    PhysicsSystem* s = PhysicsSystem::Find();
    const BodyId id = BodyOf(bodyKey_);
    if (s && s->world().IsValid(id)) return s->world().GetLinearVelocity(id);
    return velocity_;
}

void Rigidbody::SetVelocity(const Vec3& v) {
    velocity_ = v;
    PhysicsSystem* s = PhysicsSystem::Find();
    if (s && bodyKey_) s->world().SetLinearVelocity(BodyOf(bodyKey_), v);
}

void Rigidbody::OnEnable() {
    // The agent may come later in the object's component order; its own OnEnable then finds us set.
    const NavMeshAgent* agent = GetComponent<NavMeshAgent>();
    drivenByAgent_ = agent && agent->isActiveAndEnabled();
    if (PhysicsSystem* s = PhysicsSystem::Find()) s->RefreshBodies(gameObject());
}

void Rigidbody::OnDisable() {
    if (bodyKey_) velocity_ = velocity();
    if (PhysicsSystem* s = PhysicsSystem::Find()) s->RefreshBodies(gameObject());
    bodyKey_ = 0;
}

void Rigidbody::SetDrivenByAgent(bool driven) {
    if (driven == drivenByAgent_) return;
    drivenByAgent_ = driven;
    if (!isActiveAndEnabled()) return;
    if (PhysicsSystem* s = PhysicsSystem::Find()) s->RefreshBodies(gameObject());
}

// ---------------------------------------------------------------------------------------------------------
// Queries

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask) {
    PhysicsSystem* s = PhysicsSystem::Find();
    if (!s) {
        hit = {};
        return false;
    }
    return s->Raycast(origin, direction, hit, maxDistance, layerMask);
}

int Physics::OverlapSphere(const Vec3& center, float radius, std::span<Collider*> out, uint32_t layerMask) {
    PhysicsSystem* s = PhysicsSystem::Find();
    return s ? s->OverlapSphere(center, radius, out, layerMask) : 0;
}

void Physics::SetQueriesHitTriggers(bool hit) {
    if (Engine::HasCurrent()) Engine::Current().Get<PhysicsSystem>().SetQueriesHitTriggers(hit);
}

void Physics::SetCollisionMatrix(const CollisionMatrix& matrix) {
    ProjectMatrix() = matrix;
    if (PhysicsSystem* s = PhysicsSystem::Find()) s->world().SetCollisionMatrix(matrix);
}

const CollisionMatrix& Physics::GetCollisionMatrix() {
    return ProjectMatrix();
}

}  // namespace pf
