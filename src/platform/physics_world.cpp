#include "platform/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/assert.h"
#include "platform/pool_heap.h"

namespace pf {

namespace {

// Bullet takes all its memory through one pair of functions. Over size classes that keep what is freed,
// the tree nodes the broadphase makes and drops as bodies move between its trees, and the arrays a step
// grows, come back from the classes instead of the system. Installed before main, so no block Bullet frees
// came from elsewhere.
constinit LastingPoolHeap gBulletHeap;
void* BulletAllocate(size_t n) {
    return gBulletHeap->Allocate(n);
}
void BulletFree(void* p) {
    gBulletHeap->Free(p);
}
[[maybe_unused]] const bool gBulletHeapInstalled = [] {
    if (kPoolLibraryHeaps) btAlignedAllocSetCustom(BulletAllocate, BulletFree);
    return kPoolLibraryHeaps;
}();

constexpr float kMinSize = 0.001f;
constexpr float kGravity = -9.81f;

btVector3 ToBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
btQuaternion ToBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quat FromBt(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

float SaneSize(float x) {
    return (std::isfinite(x) && x >= kMinSize) ? x : kMinSize;
}

std::unique_ptr<btCollisionShape> MakeShape(const Shape& shape) {
    switch (shape.kind) {
        case Shape::Kind::Sphere:
            return std::make_unique<btSphereShape>(SaneSize(shape.radius));
        case Shape::Kind::Capsule: {
            const float radius = SaneSize(shape.radius);
            // Our height includes the caps; Bullet's is the distance between the cap centres.
            const float height = SaneSize(shape.height);
            return std::make_unique<btCapsuleShape>(radius, std::max(0.f, height - 2 * radius));
        }
        case Shape::Kind::Box:
        default: {
            const btVector3 half(SaneSize(shape.halfExtents.x), SaneSize(shape.halfExtents.y),
                                 SaneSize(shape.halfExtents.z));
            auto box = std::make_unique<btBoxShape>(half);
            // The box's margin lies inside its extents; a box thinner than twice the margin needs a smaller
            // one.
            const btScalar margin = std::min<btScalar>(box->getMargin(), half.minAxis() * 0.5f);
            box->setMargin(margin);
            return box;
        }
    }
}

// The body's layer lives in userIndex2, its slot in userIndex and its off switch in userIndex3; a trigger
// answers no contact response.
int LayerOf(const btCollisionObject& o) {
    return o.getUserIndex2();
}
bool IsOff(const btCollisionObject& o) {
    return o.getUserIndex3() != 0;
}
bool IsTriggerObject(const btCollisionObject& o) {
    return !o.hasContactResponse();
}

bool QueryAccepts(const btCollisionObject& o, uint32_t layerMask, bool hitTriggers) {
    // One-way: only the query's mask against the body's layer (Bullet's own test is two-way).
    if (IsOff(o) || ((layerMask >> LayerOf(o)) & 1u) == 0) return false;
    return hitTriggers || !IsTriggerObject(o);
}

// Broadphase admission of a body pair. Static and kinematic bodies never push each other, so such a
// pair is only worth testing when one of them is a trigger (a trigger meets everything, moved or not).
struct PairFilter : btOverlapFilterCallback {
    const CollisionMatrix* matrix = nullptr;

    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const auto& a = *static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto& b = *static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (IsOff(a) || IsOff(b) || !matrix->Collides(LayerOf(a), LayerOf(b))) return false;
        if (IsTriggerObject(a) || IsTriggerObject(b)) return true;
        return !(a.isStaticOrKinematicObject() && b.isStaticOrKinematicObject());
    }
};

// A ray against our three shapes, solved exactly in the shape's own space: Bullet's general convex cast
// (an iterative GJK) costs several times as much, and the beams and the characters' line of sight cast
// every frame. `from` and unit `dir` in world space; answers the distance along the ray and the world
// normal of the first crossing within `reach`. A ray starting inside the shape does not hit it.
bool RayHitsShape(const btCollisionObject& o, const btVector3& from, const btVector3& dir, btScalar reach,
                  btScalar& t, btVector3& normal) {
    const btTransform& xf = o.getWorldTransform();
    const btMatrix3x3& basis = xf.getBasis();
    const btVector3 ro = (from - xf.getOrigin()) * basis;  // into the shape's space (transpose times)
    const btVector3 rd = dir * basis;
    btVector3 n;
    // The entry into a sphere of radius r about c, when the ray starts outside it.
    auto sphere = [&](const btVector3& c, btScalar r, btScalar& out, btVector3& outNormal) {
        const btVector3 oc = ro - c;
        const btScalar cc = oc.length2() - r * r;
        if (cc <= 0) return false;
        const btScalar b = oc.dot(rd);
        const btScalar disc = b * b - cc;
        if (disc < 0) return false;
        const btScalar hit = -b - btSqrt(disc);
        if (hit < 0 || hit > reach) return false;
        out = hit;
        outNormal = (oc + rd * hit) / r;
        return true;
    };
    switch (o.getCollisionShape()->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const auto& shape = *static_cast<const btSphereShape*>(o.getCollisionShape());
            if (!sphere(btVector3(0, 0, 0), shape.getRadius(), t, n)) return false;
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& shape = *static_cast<const btCapsuleShape*>(o.getCollisionShape());
            const btScalar r = shape.getRadius(), h = shape.getHalfHeight();
            t = reach;
            // Inside: within r of the core segment.
            const btScalar cy = btClamped(ro.y(), -h, h);
            if ((ro - btVector3(0, cy, 0)).length2() <= r * r) return false;
            bool found = false;
            const btScalar a = rd.x() * rd.x() + rd.z() * rd.z();
            if (a > SIMD_EPSILON) {
                const btScalar b = ro.x() * rd.x() + ro.z() * rd.z();
                const btScalar c = ro.x() * ro.x() + ro.z() * ro.z() - r * r;
                const btScalar disc = b * b - a * c;
                if (disc >= 0) {
                    const btScalar hit = (-b - btSqrt(disc)) / a;
                    const btScalar y = ro.y() + rd.y() * hit;
                    if (hit >= 0 && hit <= reach && y >= -h && y <= h) {
                        t = hit;
                        n = btVector3(ro.x() + rd.x() * hit, 0, ro.z() + rd.z() * hit) / r;
                        found = true;
                    }
                }
            }
            for (const btScalar capY : {h, -h}) {
                btScalar hit;
                btVector3 capNormal;
                if (!sphere(btVector3(0, capY, 0), r, hit, capNormal)) continue;
                const btScalar y = ro.y() + rd.y() * hit;
                if ((capY > 0 ? y < h : y > -h) || (found && hit >= t)) continue;
                t = hit;
                n = capNormal;
                found = true;
            }
            if (!found) return false;
            break;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 e =
                static_cast<const btBoxShape*>(o.getCollisionShape())->getHalfExtentsWithMargin();
            btScalar nearT = -BT_LARGE_FLOAT, farT = BT_LARGE_FLOAT;
            int axis = -1;
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                if (ro[i] < -e[i] || ro[i] > e[i]) inside = false;
                if (btFabs(rd[i]) < SIMD_EPSILON) {
                    if (ro[i] < -e[i] || ro[i] > e[i]) return false;
                    continue;
                }
                btScalar t1 = (-e[i] - ro[i]) / rd[i], t2 = (e[i] - ro[i]) / rd[i];
                if (t1 > t2) std::swap(t1, t2);
                if (t1 > nearT) {
                    nearT = t1;
                    axis = i;
                }
                farT = std::min(farT, t2);
                if (nearT > farT) return false;
            }
            if (inside || axis < 0 || nearT < 0 || nearT > reach) return false;
            t = nearT;
            n = btVector3(0, 0, 0);
            n[axis] = rd[axis] > 0 ? -1 : 1;
            break;
        }
        default:
            return false;
    }
    normal = basis * n;
    return true;
}

// The closest accepted body along a ray, walking the broadphase's tree.
struct ClosestRay : btBroadphaseRayCallback {
    btVector3 from, dir;
    btScalar reach;
    uint32_t layerMask;
    bool hitTriggers;
    const btCollisionObject* hit = nullptr;
    btScalar distance = 0;
    btVector3 normal{0, 0, 0};

    ClosestRay(const btVector3& origin, const btVector3& unitDir, btScalar length, uint32_t mask,
               bool triggers)
        : from(origin), dir(unitDir), reach(length), layerMask(mask), hitTriggers(triggers) {
        // What the tree walk needs, as Bullet's own ray callback sets it up.
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] =
                dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = reach;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        const auto& o = *static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!QueryAccepts(o, layerMask, hitTriggers)) return true;
        btScalar t;
        btVector3 n;
        if (RayHitsShape(o, from, dir, hit ? distance : reach, t, n) && (!hit || t < distance)) {
            hit = &o;
            distance = t;
            normal = n;
        }
        return true;
    }
};

struct PairKey {
    BodyId a, b;
    friend auto operator<=>(const PairKey&, const PairKey&) = default;
    friend bool operator==(const PairKey&, const PairKey&) = default;
};

}  // namespace

ColliderDesc CharacterBody(float radius, float height, int layer, uint64_t userData) {
    ColliderDesc d;
    d.shape = Shape::Capsule(radius, height);
    d.center = {0, height * 0.5f, 0};
    d.type = BodyType::Dynamic;
    d.mass = 1.f;
    d.freezeRotation = true;
    d.friction = 0.f;
    d.layer = layer;
    d.userData = userData;
    return d;
}

struct PhysicsWorld::Impl {
    struct Body {
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btRigidBody> rigid;
        Vec3 center{0, 0, 0};
        uint64_t userData = 0;
        uint32_t generation = 1;
        uint32_t nextFree = 0;
        float mass = 0;
        BodyType type = BodyType::Static;
        bool alive = false;
        bool enabled = false;
        bool inWorld = false;  // in Bullet's world; a disabled body stays there, switched off
    };

    // Declaration order is teardown order reversed: the world goes first, the configuration last.
    CollisionMatrix matrix;
    PairFilter pairFilter;
    btDefaultCollisionConfiguration config{ConstructionInfo()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<Body> bodies;  // slot 0 unused: a zero id is none
    bool boundsStale = false;  // an awake body moved since bounds were last refreshed

    // The last shape turn SetTransform made: the shape's rotation and its centre's offset for a pose's
    // rotation and a body's centre. An object's colliders (every enemy's body and its trigger) come in a
    // row with the same ones. Keyed by the exact bits, so a hit is what ShapeTransform would have made.
    struct ShapeTurn {
        Quat rotation{NAN, NAN, NAN, NAN};
        Vec3 center{NAN};
        btQuaternion turn;
        btVector3 offset;
    } lastTurn;

    btTransform ShapeTransformOf(const Vec3& position, const Quat& rotation, const Vec3& center) {
        ShapeTurn& t = lastTurn;
        if (std::memcmp(&rotation, &t.rotation, sizeof rotation) != 0 ||
            std::memcmp(&center, &t.center, sizeof center) != 0) {
            t.rotation = rotation;
            t.center = center;
            t.turn = ToBt(rotation).normalized();
            t.offset = quatRotate(t.turn, ToBt(center));
        }
        return btTransform(t.turn, ToBt(position) + t.offset);
    }
    uint32_t freeHead = 0;
    int liveCount = 0;
    bool queriesHitTriggers = false;

    // Trigger pairs touching after the previous step and after this one, sorted; the difference is
    // what began. Swapped each step, so steady state allocates nothing.
    std::vector<PairKey> touchingBefore, touchingNow;
    std::vector<ContactPair> began;

    // The overlap query's probe, reused.
    btSphereShape probeShape{1.f};
    btCollisionObject probe;

    // Bullet's stock pools hold 4096 manifolds and 4096 collision algorithms (4.4 MB, every page written as
    // the pool is cleared) for scenes far busier than a board, whose steps touch a few dozen pairs: some
    // thousand page faults at every start. A pool that runs out falls back to Bullet's allocator (our pooled
    // heap, which keeps what is freed), so this is room, not a limit; 256 is some ten times a busy board's
    // pairs, and only the scratch heap's step (PrimeScratch) goes past it.
    static btDefaultCollisionConstructionInfo ConstructionInfo() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 256;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
        return info;
    }

    explicit Impl(int expectedBodies) {
        pairFilter.matrix = &matrix;
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
        world.setGravity(btVector3(0, kGravity, 0));
        // Every overlap is pushed apart by the split impulse, whose push is not kept as velocity. The default
        // leaves shallow ones to the velocity, at overlap / step length: at a grab's slow-motion floor (steps
        // of 20 microseconds) that is hundreds of units per second, and the body flies off once time runs.
        world.getSolverInfo().m_splitImpulse = 1;
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
        // Static bodies move only through SetTransform, which refreshes their bounds itself.
        world.setForceUpdateAllAabbs(false);
        const size_t n = static_cast<size_t>(std::max(expectedBodies, 1));
        bodies.reserve(n + 1);
        bodies.emplace_back();
        touchingBefore.reserve(n);
        touchingNow.reserve(n);
        began.reserve(n);
        probe.setCollisionShape(&probeShape);
        PrimeScratch();
    }

    // Bullet's solver, island builder, dispatcher and pair cache keep arrays that grow (by allocating) on
    // the first step with more pairs, bodies in contact or contacts than any step before: in play, a frame
    // now and then long after start-up, as a crowd of enemies presses on the characters. One throw-away
    // step of a packed heap of spheres (64 bodies, some 360 pairs and contacts) grows them past what a
    // board sees, so later steps find the room already there. Nothing of the heap is left in the world:
    // its pairs and manifolds go with its bodies, and the broadphase's cleanup cursor, which the heap's
    // pairs moved on, is put back, so that the pairs of play are cleaned up in the same turn as without
    // the heap.
    void PrimeScratch() {
        constexpr int kSide = 4;
        constexpr float kSpacing = 0.6f;  // radius 0.5: neighbours along an axis and a face diagonal touch
        constexpr float kStep = 1.f / 60.f;
        btSphereShape sphere(0.5f);
        btVector3 inertia(0, 0, 0);
        sphere.calculateLocalInertia(1.f, inertia);
        std::vector<std::unique_ptr<btRigidBody>> heap;
        heap.reserve(kSide * kSide * kSide);
        for (int i = 0; i < kSide * kSide * kSide; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, &sphere, inertia);
            auto body = std::make_unique<btRigidBody>(info);
            const btVector3 at(float(i % kSide), float(i / (kSide * kSide)), float((i / kSide) % kSide));
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), at * kSpacing));
            body->setUserIndex2(0);  // the default layer, which meets itself
            body->setUserIndex3(0);  // switched on (Bullet's default, -1, reads as off to the pair filter)
            world.addRigidBody(body.get());
            heap.push_back(std::move(body));
        }
        const int cleanupCursor = broadphase.m_cid;
        world.stepSimulation(kStep, 1, kStep);
        for (auto& body : heap) world.removeRigidBody(body.get());
        broadphase.m_cid = cleanupCursor;
    }

    ~Impl() {
        for (Body& b : bodies) {
            if (b.alive && b.inWorld) world.removeRigidBody(b.rigid.get());
        }
    }

    // Queries see every body where it stands now.
    void RefreshBounds() {
        if (!boundsStale) return;
        world.updateAabbs();
        boundsStale = false;
    }

    Body* Find(BodyId id) {
        if (id.index == 0 || id.index >= bodies.size()) return nullptr;
        Body& b = bodies[id.index];
        return (b.alive && b.generation == id.generation) ? &b : nullptr;
    }

    BodyId IdOf(const btCollisionObject& o) const {
        const auto index = static_cast<uint32_t>(o.getUserIndex());
        return {index, bodies[index].generation};
    }

    static btTransform ShapeTransform(const Vec3& position, const Quat& rotation, const Vec3& center) {
        const btQuaternion r = ToBt(rotation).normalized();
        const btVector3 origin = ToBt(position) + quatRotate(r, ToBt(center));
        return btTransform(r, origin);
    }

    void AddToWorld(Body& b) {
        btRigidBody* rb = b.rigid.get();
        rb->setUserIndex3(b.enabled ? 0 : 1);
        world.addRigidBody(rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        b.inWorld = true;
        if (b.enabled)
            Wake(b);
        else
            SwitchOff(b);
    }

    void Wake(Body& b) {
        btRigidBody* rb = b.rigid.get();
        // Bullet puts static bodies to sleep on entry, and a pair of sleepers is never tested. Movers and
        // triggers stay awake so a trigger meets even a body teleported onto it, and a velocity set on a
        // dynamic body is never lost to sleep.
        if (b.type != BodyType::Static || IsTriggerObject(*rb)) {
            rb->forceActivationState(DISABLE_DEACTIVATION);
        } else {
            rb->forceActivationState(ISLAND_SLEEPING);
        }
    }

    // Switching a body off and on keeps it in the broadphase: leaving and entering it would cost a proxy
    // and a tree node each time a pooled enemy comes back. An off body is neither simulated nor paired
    // (the pair filter refuses it) nor seen by queries.
    void SwitchOff(Body& b) {
        btRigidBody* rb = b.rigid.get();
        rb->setUserIndex3(1);
        // Asleep rather than "simulation disabled": Bullet still works out a velocity every step for a
        // kinematic body in that state, but not for a sleeping one. Nothing pairs with it to wake it, and
        // a velocity set on an off body does not wake it either.
        rb->forceActivationState(ISLAND_SLEEPING);
        if (btBroadphaseProxy* proxy = rb->getBroadphaseHandle()) {
            broadphase.getOverlappingPairCache()->removeOverlappingPairsContainingProxy(proxy, &dispatcher);
            // Its bounds wait far above the board, where no query of play reaches: rays and overlap tests
            // walk the broadphase tree, and pooled bodies are switched off where they died (nearly half of
            // what the characters' line of sight visited). Sleeping, Bullet leaves them there; SwitchOn puts
            // them back where the body stands. Parked bodies meeting one another make no pairs (the filter
            // refuses off bodies).
            static const btVector3 kParked(0, btScalar(1e5), 0);
            broadphase.setAabb(proxy, kParked, kParked + btVector3(1, 1, 1), &dispatcher);
        }
    }

    void SwitchOn(Body& b) {
        btRigidBody* rb = b.rigid.get();
        rb->setUserIndex3(0);
        Wake(b);
        world.updateSingleAabb(rb);
        // Pairs refused while off are only looked for again when the broadphase sees the body move.
        if (btBroadphaseProxy* proxy = rb->getBroadphaseHandle())
            broadphase.setAabbForceUpdate(proxy, proxy->m_aabbMin, proxy->m_aabbMax, &dispatcher);
    }

    // Pair admission depends on layer, trigger flag and shape: a change re-files the body so the
    // broadphase builds its pairs afresh.
    void Refile(Body& b) {
        if (!b.inWorld) return;
        world.removeRigidBody(b.rigid.get());
        AddToWorld(b);
    }

    void ApplyMass(Body& b) {
        if (b.type != BodyType::Dynamic) return;
        btVector3 inertia(0, 0, 0);
        b.shape->calculateLocalInertia(b.mass, inertia);
        b.rigid->setMassProps(b.mass, inertia);
        b.rigid->updateInertiaTensor();
    }

    struct OverlapCallback : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* probe;
        const Impl* impl;
        uint32_t layerMask;
        bool hitTriggers;
        std::span<BodyId> out;
        int count = 0;

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return QueryAccepts(*static_cast<const btCollisionObject*>(proxy->m_clientObject), layerMask,
                                hitTriggers);
        }

        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            // Closest-point tests may report a small gap; touching or overlapping only.
            if (cp.getDistance() > 0) return 0;
            const btCollisionObject* other =
                w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
            const BodyId id = impl->IdOf(*other);
            const auto stored = out.first(static_cast<size_t>(count));
            if (std::find(stored.begin(), stored.end(), id) != stored.end()) return 0;
            if (static_cast<size_t>(count) < out.size()) out[count++] = id;
            return 0;
        }
    };

    void CollectContacts() {
        touchingNow.clear();
        const int manifolds = dispatcher.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject& a = *m->getBody0();
            const btCollisionObject& b = *m->getBody1();
            if (!IsTriggerObject(a) && !IsTriggerObject(b)) continue;
            // Points linger a little past separation; only real overlap counts as touching.
            bool touching = false;
            for (int p = 0; p < m->getNumContacts() && !touching; ++p) {
                touching = m->getContactPoint(p).getDistance() <= 0;
            }
            if (!touching) continue;
            BodyId ia = IdOf(a), ib = IdOf(b);
            if (ib < ia) std::swap(ia, ib);
            touchingNow.push_back({ia, ib});
        }
        std::sort(touchingNow.begin(), touchingNow.end());
        touchingNow.erase(std::unique(touchingNow.begin(), touchingNow.end()), touchingNow.end());

        began.clear();
        auto before = touchingBefore.begin();
        for (const PairKey& pair : touchingNow) {
            while (before != touchingBefore.end() && *before < pair) ++before;
            if (before != touchingBefore.end() && *before == pair) continue;
            began.push_back({pair.a, pair.b, bodies[pair.a.index].userData, bodies[pair.b.index].userData});
        }
        std::swap(touchingBefore, touchingNow);
    }
};

PhysicsWorld::PhysicsWorld(int expectedBodies) : impl_(std::make_unique<Impl>(expectedBodies)) {}
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

BodyId PhysicsWorld::Create(const ColliderDesc& desc, const Vec3& position, const Quat& rotation) {
    PF_ASSERT(desc.type != BodyType::Dynamic || (std::isfinite(desc.mass) && desc.mass > 0),
              "a dynamic body's mass is a finite number of kg above 0");
    PF_ASSERT(desc.layer >= 0 && desc.layer < Layers::kCount, "a body's layer is in 0..31");
    PF_ASSERT(std::isfinite(desc.friction) && desc.friction >= 0, "friction is finite and not negative");
    PF_ASSERT(Finite(position) && Finite(rotation), "a body is made at a finite pose");
    Impl& w = *impl_;
    uint32_t index = w.freeHead;
    if (index != 0) {
        w.freeHead = w.bodies[index].nextFree;
    } else {
        index = static_cast<uint32_t>(w.bodies.size());
        w.bodies.emplace_back();
    }
    Impl::Body& b = w.bodies[index];
    b.alive = true;
    b.enabled = desc.enabled;
    b.type = desc.type;
    b.center = desc.center;
    b.userData = desc.userData;
    b.mass = desc.type == BodyType::Dynamic ? desc.mass : 0.f;
    b.shape = MakeShape(desc.shape);

    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.shape.get());
    info.m_startWorldTransform = Impl::ShapeTransform(position, rotation, desc.center);
    info.m_friction = desc.friction;
    info.m_restitution = 0;
    if (b.mass > 0) b.shape->calculateLocalInertia(b.mass, info.m_localInertia);
    b.rigid = std::make_unique<btRigidBody>(info);

    int flags = b.rigid->getCollisionFlags();
    if (desc.type == BodyType::Kinematic)
        flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
    if (desc.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    b.rigid->setCollisionFlags(flags);
    if (desc.type == BodyType::Dynamic && desc.freezeRotation) b.rigid->setAngularFactor(0);
    b.rigid->setUserIndex(static_cast<int>(index));
    // The layer indexes the collision matrix: a release build that was given a bad one still reads in range.
    b.rigid->setUserIndex2((desc.layer >= 0 && desc.layer < Layers::kCount) ? desc.layer : 0);

    w.AddToWorld(b);
    ++w.liveCount;
    return {index, b.generation};
}

void PhysicsWorld::Destroy(BodyId id) {
    Impl& w = *impl_;
    Impl::Body* b = w.Find(id);
    if (!b) return;
    if (b->inWorld) w.world.removeRigidBody(b->rigid.get());
    b->inWorld = false;
    b->rigid.reset();
    b->shape.reset();
    b->alive = false;
    b->enabled = false;
    if (++b->generation == 0) b->generation = 1;
    b->nextFree = w.freeHead;
    w.freeHead = id.index;
    --w.liveCount;
}

bool PhysicsWorld::IsValid(BodyId id) const {
    return impl_->Find(id) != nullptr;
}

void PhysicsWorld::SetEnabled(BodyId id, bool enabled) {
    Impl::Body* b = impl_->Find(id);
    if (!b || b->enabled == enabled) return;
    b->enabled = enabled;
    if (!b->inWorld)
        impl_->AddToWorld(*b);
    else if (enabled)
        impl_->SwitchOn(*b);
    else
        impl_->SwitchOff(*b);
}

bool PhysicsWorld::IsEnabled(BodyId id) const {
    const Impl::Body* b = impl_->Find(id);
    return b && b->enabled;
}

void PhysicsWorld::SetTransform(BodyId id, const Vec3& position, const Quat& rotation) {
    PF_ASSERT(Finite(position) && Finite(rotation), "a body is moved to a finite pose");
    Impl::Body* b = impl_->Find(id);
    if (!b) return;
    const btTransform xf = impl_->ShapeTransformOf(position, rotation, b->center);
    btRigidBody& rb = *b->rigid;
    // The binding layer calls this for every static body every step; an unmoved one costs nothing.
    if (xf == rb.getWorldTransform()) return;
    if (rb.getInvInertiaDiagLocal().isZero()) {
        // What setCenterOfMassTransform does, less the world inertia update: a body that cannot turn (all
        // static and kinematic ones, every agent-driven enemy every step) keeps its zero tensor.
        rb.setInterpolationWorldTransform(rb.isKinematicObject() ? rb.getWorldTransform() : xf);
        rb.setInterpolationLinearVelocity(rb.getLinearVelocity());
        rb.setInterpolationAngularVelocity(rb.getAngularVelocity());
        rb.getWorldTransform() = xf;
    } else {
        rb.setCenterOfMassTransform(xf);
    }
    if (!b->enabled) return;
    // Bullet refreshes the bounds of awake bodies itself at the start of each step, so theirs wait for
    // that (or for a query before it); a sleeping static body's are refreshed now.
    if (rb.isActive())
        impl_->boundsStale = true;
    else
        impl_->world.updateSingleAabb(&rb);
}

Pose PhysicsWorld::GetTransform(BodyId id) const {
    const Impl::Body* b = impl_->Find(id);
    if (!b) return {};
    const btTransform& xf = b->rigid->getWorldTransform();
    const btQuaternion r = xf.getRotation();
    return {FromBt(xf.getOrigin() - quatRotate(r, ToBt(b->center))), FromBt(r)};
}

void PhysicsWorld::SetLinearVelocity(BodyId id, const Vec3& velocity) {
    PF_ASSERT(Finite(velocity), "a velocity is finite");
    Impl::Body* b = impl_->Find(id);
    if (!b || b->type != BodyType::Dynamic) return;
    b->rigid->setLinearVelocity(ToBt(velocity));
    // A sleeping body ignores a velocity unless woken (an off body stays asleep until switched on).
    if (b->enabled) b->rigid->activate(true);
}

Vec3 PhysicsWorld::GetLinearVelocity(BodyId id) const {
    const Impl::Body* b = impl_->Find(id);
    if (!b || b->type != BodyType::Dynamic) return {0, 0, 0};
    return FromBt(b->rigid->getLinearVelocity());
}

void PhysicsWorld::SetLayer(BodyId id, int layer) {
    PF_ASSERT(layer >= 0 && layer < Layers::kCount, "a body's layer is in 0..31");
    Impl::Body* b = impl_->Find(id);
    if (!b) return;
    layer = (layer >= 0 && layer < Layers::kCount) ? layer : 0;
    if (b->rigid->getUserIndex2() == layer) return;
    b->rigid->setUserIndex2(layer);
    impl_->Refile(*b);
}

int PhysicsWorld::GetLayer(BodyId id) const {
    const Impl::Body* b = impl_->Find(id);
    return b ? b->rigid->getUserIndex2() : -1;
}

void PhysicsWorld::SetTrigger(BodyId id, bool isTrigger) {
    Impl::Body* b = impl_->Find(id);
    if (!b || IsTriggerObject(*b->rigid) == isTrigger) return;
    int flags = b->rigid->getCollisionFlags();
    flags = isTrigger ? (flags | btCollisionObject::CF_NO_CONTACT_RESPONSE)
                      : (flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
    b->rigid->setCollisionFlags(flags);
    impl_->Refile(*b);
}

bool PhysicsWorld::IsTrigger(BodyId id) const {
    const Impl::Body* b = impl_->Find(id);
    return b && IsTriggerObject(*b->rigid);
}

void PhysicsWorld::SetShape(BodyId id, const Shape& shape, const Vec3& center) {
    Impl& w = *impl_;
    Impl::Body* b = w.Find(id);
    if (!b) return;
    const Pose pose = GetTransform(id);
    // Bullet caches a collision algorithm per pair by shape kind, so the body leaves the world before
    // its shape changes.
    if (b->inWorld) w.world.removeRigidBody(b->rigid.get());
    b->inWorld = false;
    auto fresh = MakeShape(shape);
    b->rigid->setCollisionShape(fresh.get());
    b->shape = std::move(fresh);
    b->center = center;
    w.ApplyMass(*b);
    b->rigid->setCenterOfMassTransform(Impl::ShapeTransform(pose.position, pose.rotation, center));
    w.AddToWorld(*b);
}

uint64_t PhysicsWorld::UserData(BodyId id) const {
    const Impl::Body* b = impl_->Find(id);
    return b ? b->userData : 0;
}

void PhysicsWorld::SetCollisionMatrix(const CollisionMatrix& matrix) {
    Impl& w = *impl_;
    if (w.matrix == matrix) return;
    w.matrix = matrix;
    for (Impl::Body& b : w.bodies) {
        if (b.alive) w.Refile(b);
    }
}

const CollisionMatrix& PhysicsWorld::GetCollisionMatrix() const {
    return impl_->matrix;
}

void PhysicsWorld::SetQueriesHitTriggers(bool hit) {
    impl_->queriesHitTriggers = hit;
}
bool PhysicsWorld::QueriesHitTriggers() const {
    return impl_->queriesHitTriggers;
}

void PhysicsWorld::Step(float h) {
    PF_ASSERT(h > 0 && std::isfinite(h), "a physics step is a finite number of seconds above 0");
    if (!(h > 0) || !std::isfinite(h)) return;
    impl_->world.stepSimulation(h, 1, h);
    impl_->boundsStale = false;
    impl_->CollectContacts();
}

const std::vector<ContactPair>& PhysicsWorld::BeganContacts() const {
    return impl_->began;
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                           BodyHit& out, QueryTriggers triggers) const {
    PF_ASSERT(Finite(origin) && Finite(direction), "a ray has a finite origin and direction");
    PF_ASSERT(maxDistance >= 0, "a ray's length is not negative (+infinity for unlimited)");
    const float length = glm::length(direction);
    if (!(length > 1e-6f) || !std::isfinite(length) || !(maxDistance > 0)) return false;
    const float reach = std::min(maxDistance, kMaxRayDistance);
    const btVector3 from = ToBt(origin);
    const btVector3 dir = ToBt(direction / length);
    const btVector3 to = from + dir * reach;
    const bool hitTriggers = triggers == QueryTriggers::UseWorldDefault ? impl_->queriesHitTriggers
                                                                        : triggers == QueryTriggers::Collide;
    ClosestRay cb(from, dir, reach, layerMask, hitTriggers);
    impl_->RefreshBounds();
    impl_->broadphase.rayTest(from, to, cb);
    if (!cb.hit) return false;
    out.body = impl_->IdOf(*cb.hit);
    out.userData = impl_->bodies[out.body.index].userData;
    out.point = FromBt(from + dir * cb.distance);
    out.normal = FromBt(cb.normal.normalized());
    out.distance = cb.distance;
    return true;
}

int PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask, std::span<BodyId> out,
                                QueryTriggers triggers) const {
    PF_ASSERT(Finite(center) && std::isfinite(radius) && radius >= 0,
              "an overlap sphere has a finite centre and a finite radius, not negative");
    Impl& w = *impl_;
    if (out.empty() || !(radius >= 0) || !std::isfinite(radius)) return 0;
    w.probeShape.setUnscaledRadius(std::max(radius, kMinSize));
    w.probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    Impl::OverlapCallback cb;
    cb.probe = &w.probe;
    cb.impl = &w;
    cb.layerMask = layerMask;
    cb.hitTriggers = triggers == QueryTriggers::UseWorldDefault ? w.queriesHitTriggers
                                                                : triggers == QueryTriggers::Collide;
    cb.out = out;
    w.RefreshBounds();
    w.world.contactTest(&w.probe, cb);
    return cb.count;
}

int PhysicsWorld::BodyCount() const {
    return impl_->liveCount;
}

int PhysicsWorld::OverlappingPairCount() const {
    return impl_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
}

}  // namespace pf
